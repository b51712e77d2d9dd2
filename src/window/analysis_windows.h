#pragma once
// The windows that follow the shown frame: measurements, spectrum and XY. Each is a separate
// top-level window that the screen's context menu opens; none of them changes the front panel.

#include "core/analysis/frame_watch.h"
#include "core/analysis/measurements.h"
#include "core/analysis/spectrum.h"
#include "core/analysis/xy_geometry.h"
#include "core/frame/frame_samples.h"
#include "core/overlays/math_trace.h"
#include "drawing/analysis_pictures.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace orvane {

// A fixed-size view of an image, repainted whenever the image is replaced.
class PictureView : public QWidget {
    Q_OBJECT
  public:
    PictureView(QSize size, QWidget* parent);
    const QImage& image() const { return image_; }
    // To draw into in place; the view repaints what update() is told changed.
    QImage& pixels() { return image_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage image_;
};

// What the three windows share: a right-click (or Menu key) menu that starts with Copy picture
// and Save picture...; the window that owns the frame tools gives those their work.
class AnalysisWindow : public QWidget {
    Q_OBJECT
  public:
    explicit AnalysisWindow(QWidget* parent);

    QMenu& menu() { return *menu_; }
    QAction* copy_picture = nullptr;
    QAction* save_picture = nullptr;
    // What Copy picture and Save picture take.
    virtual QImage picture() = 0;

    // Tests replace this: the menu is not shown.
    std::function<void(QMenu&, QPoint)> exec_menu;

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    QMenu* menu_ = nullptr;
};

class MeasurementsWindow : public AnalysisWindow {
    Q_OBJECT
  public:
    explicit MeasurementsWindow(QWidget* parent);
    // First in the menu: the table as text (measurements_text).
    QAction* copy = nullptr;
    QString copied_text() const;
    // The window as it looks.
    QImage picture() override;
    // With a math trace, a third column measures it; without one, that column is not there.
    void show_frame(const FrameSamples& frame, std::optional<MathOp> math = std::nullopt);

    // Under the table, what the values are of when they are not simply the last frame read (a
    // mean of frames, or an old frame when the port gave nothing); empty hides it.
    void show_note(const QString& note);
    QString frame_note() const;

    // What the window shows, for the tests: channel 1 or 2 (3 for the math trace), row of kRows.
    QString value(int channel, std::size_t row) const;
    QString note(int channel) const;
    // The math column's heading ("Math: CH1 - CH2"), and whether it is on view.
    QString math_heading() const;
    bool shows_math() const;
    QTableWidget* table() const { return table_; }

    // Checked: under the values, a second table of each trace's mean, standard deviation,
    // minimum and maximum over the frames, and a bar: Reset, the count of frames and how many
    // the statistics are over. Unchecked at the start, and then the window is as it always was.
    QAction* statistics = nullptr;
    // The Limits dialog; while limits are set the bar shows how many frames passed and failed,
    // and a value outside its limit is marked.
    QAction* limits = nullptr;
    // The Trend window, on the value of the table's current cell.
    QAction* trend = nullptr;
    QPushButton* reset = nullptr;
    // 0 ("all frames"): every frame since the reset; else the last so many.
    QSpinBox* over = nullptr;
    // The figures of `watch` on view, the values of the last frame outside `broken` marked.
    void show_watch(const FrameWatch& watch, const std::vector<const MeasurementLimit*>& broken,
                    bool math);
    bool shows_statistics() const;
    // Beside the limits' counts: the mask's (mask_counts_text), red once a frame failed, with
    // where the last one left the band as its tooltip; empty hides it.
    void show_mask(const QString& text, bool failed, const QString& tip);
    QString mask_text() const;
    // The Mask dialog, beside Limits....
    QAction* mask = nullptr;
    QTableWidget* statistics_table() const { return statistics_table_; }
    // For the tests: the statistic `which` (0 mean, 1 deviation, 2 minimum, 3 maximum) of row
    // `row` of channel 1 or 2 (3 the math trace), the bar's texts, and whether a value is marked.
    QString statistic(int channel, std::size_t row, std::size_t which) const;
    QString frames_text() const;
    QString verdicts_text() const;
    bool marked(int channel, std::size_t row) const;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void fit_rows();
    void fit_size();
    void show_column(std::size_t column, const Measurements& m);
    // The heading and the cells of column `c`, as the first frame finds them.
    void add_column(int c);
    // The math column is there or not at all: hidden, a screen reader would still find it, as a
    // column without a heading.
    void set_math_column(bool on);

    void show_statistics(bool on);
    // The statistics table's columns: four for each trace shown.
    void set_statistics_columns(int traces);

    QTableWidget* statistics_table_ = nullptr; // made when first asked for
    QWidget* bar_ = nullptr;
    QLabel* frames_ = nullptr;
    QLabel* verdicts_ = nullptr;
    QLabel* mask_verdicts_ = nullptr;
    bool wants_bar() const;
    QTableWidget* table_ = nullptr;
    QLabel* clipped_ = nullptr; // shown only when a column is clipped
    QLabel* frame_note_ = nullptr;
    std::array<QString, 3> notes_{};
    std::vector<MeasurementColumn> shown_;
};

class SpectrumWindow : public AnalysisWindow {
    Q_OBJECT
  public:
    explicit SpectrumWindow(QWidget* parent);
    // The channels the display mode shows; the other is left out.
    void show_frame(const FrameSamples& frame, bool ch1_shown, bool ch2_shown);

    // Copy (the CSV) and Export spectrum... are there only while a channel is shown.
    QAction* copy = nullptr;
    QAction* export_spectrum = nullptr;
    // Checked: frequency on a logarithmic axis from the first bin.
    QAction* logarithmic = nullptr;
    // The shown channels' spectrum as spectrum_csv writes it; empty with none shown.
    std::string csv(std::string_view source) const;

    const QImage& image() const;
    QImage picture() override { return image(); }
    QString peak_text() const;
    // The frequency and levels under the mouse, or how to get them.
    QString readout() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void draw();
    void show_readout();
    std::vector<SpectrumTrace> traces() const;
    // The bin under the mouse, when it is over the plot.
    std::optional<std::size_t> pointed_bin() const;

    PictureView* picture_ = nullptr;
    QLabel* peaks_ = nullptr;
    QLabel* readout_ = nullptr;
    SpectrumPainter painter_;
    std::optional<Spectrum> ch1_, ch2_;
    std::optional<int> mouse_x_;            // over the picture
    std::optional<std::size_t> marked_bin_; // where the picture's marker stands
    std::optional<std::size_t> key_bin_;    // where the keys put it while the plot has focus
};

class XyWindow : public AnalysisWindow {
    Q_OBJECT
  public:
    explicit XyWindow(QWidget* parent);
    // `ch1` and `ch2`: the volts/div the frame came with, for the scale under the plot.
    void show_frame(const FrameRows& rows, int Vposch1, int Vposch2, XyChannelScale ch1 = {},
                    XyChannelScale ch2 = {});
    QString axes_text() const;
    const QImage& image() const;
    QImage picture() override { return image(); }
    // Checked: each channel's 0 V on the centre lines, whatever its position on the screen.
    QAction* centred = nullptr;

  private:
    void draw();

    PictureView* picture_ = nullptr;
    QLabel* axes_ = nullptr;
    XyPainter painter_;
    std::optional<FrameRows> rows_;
    int Vposch1_ = 0, Vposch2_ = 0;
    XyChannelScale ch1_, ch2_;
};

} // namespace orvane
