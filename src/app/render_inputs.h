#pragma once
// The inputs of --render one at a time: the names given, a folder's waveform files in name
// order in its place, then the names of --files-from as they are read. Nothing is held for a
// name once it is handed on, so a batch of any size runs in the memory of one file.

#include "app/command_line.h"
#include "platform/folder_listing.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace orvane {

class RenderInputs {
  public:
    explicit RenderInputs(const RenderRequest& request);

    // Whether the run reads more than one file, or may: its outputs are then folders and its
    // text lines name their file. A folder or a list counts as several, whatever it holds.
    bool several() const { return several_; }
    // The number of inputs when it is known before they are read (no folder, no list), else 0.
    std::size_t known_total() const { return known_total_; }

    // The next input, or nothing at the end. A folder that cannot be read, one with no
    // waveform file and a list that cannot be read add a line to `err` and set `failed`.
    std::optional<QString> next(std::string& err, bool& failed);

  private:
    std::optional<QString> next_of_folder();

    const RenderRequest& request_;
    bool several_ = false;
    std::size_t known_total_ = 0;
    qsizetype given_ = 0;
    QString folder_;
    FolderListing listing_;
    std::size_t in_listing_ = 0;
    std::unique_ptr<NameList> list_;
    bool list_done_ = false;
};

} // namespace orvane
