// orvane --render over batches too large for a command line: folders in place of their files
// and lists of names read from a file or a pipe, with one table for the whole run.

#include "core/files/waveform_lines.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/row_name.h"
#include "support/run_program.h"
#include "support/waveform_snapshot.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace orvane::testing {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The first field of each row after the header: the file it measured.
std::vector<std::string> files_of_table(const std::vector<std::string>& lines) {
    std::vector<std::string> files;
    for (std::size_t i = 1; i < lines.size(); ++i)
        files.push_back(lines[i].substr(0, lines[i].find(',')));
    return files;
}

// orvane with `input` on its standard input.
Finished run_orvane_fed(const QString& dir, const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir);
    end_with_this_process(process);
    process.start(QStringLiteral(ORVANE_PROGRAM_PATH), arguments);
    Finished r;
    if (!process.waitForStarted(5000))
        return r;
    process.write(input);
    process.closeWriteChannel();
    QByteArray out, err;
    // Read as it comes: a table of many rows would fill the pipe and stall the program.
    while (process.state() != QProcess::NotRunning && process.waitForReadyRead(60000)) {
        out += process.readAllStandardOutput();
        err += process.readAllStandardError();
    }
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(1000);
        r.err = "still running";
        return r;
    }
    out += process.readAllStandardOutput();
    err += process.readAllStandardError();
    r.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = out.toStdString();
    r.err = err.toStdString();
    return r;
}

// --- a batch larger than any command line -----------------------------------------------------

// A hundred thousand files: about 29 hours of a recording at a frame a second, past the 57,600
// at which a shell's glob no longer fits in a command line. One table, one header, a row for
// every file in name order, whether the names come from the folder or down a pipe.
TEST(RenderBatch, AHundredThousandFilesMakeOneTableInNameOrder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("run"));
    constexpr int kFiles = 100000;
    // Plain system calls: a QFile for each would take longer than the run it sets up.
    const std::string bytes = waveform_file_text(snapshot_at_1v_10ms());
    const std::string folder = QFile::encodeName(dir.filePath("run")).toStdString();
    std::vector<std::string> names;
    names.reserve(kFiles);
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%06d.txt", i);
        names.emplace_back(name);
        const int fd = ::open((folder + '/' + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << name;
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
    QByteArray list;
    // The list in reverse: its own order is kept, not the names'.
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        list += "run/" + QByteArray::fromStdString(*it) + '\0';

    const Finished from_folder =
        run_orvane_fed(dir.path(), {"--render", "run", "--measure", "--format", "csv"}, {});
    const Finished from_list = run_orvane_fed(
        dir.path(), {"--render", "--files-from", "-", "-0", "--measure", "--format", "csv"}, list);
    for (const Finished* r : {&from_folder, &from_list}) {
        EXPECT_EQ(r->exit_code, 0) << r->err.substr(0, 400);
        EXPECT_EQ(r->err, "");
    }
    const std::vector<std::string> folder_lines = lines_of(from_folder.out);
    const std::vector<std::string> list_lines = lines_of(from_list.out);
    ASSERT_EQ(folder_lines.size(), kFiles + 1u);
    ASSERT_EQ(list_lines.size(), kFiles + 1u);
    for (const auto* lines : {&folder_lines, &list_lines}) {
        EXPECT_EQ(lines->front().rfind("file,ch1_vpp,", 0), 0u) << lines->front();
        std::size_t headers = 0;
        for (const std::string& line : *lines)
            headers += line.rfind("file,", 0) == 0;
        EXPECT_EQ(headers, 1u);
    }
    const std::vector<std::string> folder_files = files_of_table(folder_lines);
    const std::vector<std::string> list_files = files_of_table(list_lines);
    for (int i = 0; i < kFiles; ++i) {
        ASSERT_EQ(folder_files[static_cast<std::size_t>(i)],
                  "run/" + names[static_cast<std::size_t>(i)]);
        ASSERT_EQ(list_files[static_cast<std::size_t>(i)],
                  "run/" + names[static_cast<std::size_t>(kFiles - 1 - i)]);
    }
    // Every row measures the same frame as its file's alone.
    const Finished one =
        run_orvane(dir.path(), {"--render", "run/f000000.txt", "--measure", "--format", "csv"});
    ASSERT_EQ(lines_of(one.out).size(), 2u);
    EXPECT_EQ(folder_lines[1], lines_of(one.out)[1]);
}

// --- folders and lists over a table -----------------------------------------------------------

struct BatchCase {
    const char* name;
    QStringList arguments;
    QByteArray input; // standard input
    int exit_code;
    std::vector<std::string> out; // standard output, line by line
    std::string err;              // standard error contains this ($DIR: the folder)
    QStringList written;
};

void PrintTo(const BatchCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderBatchCases : public ::testing::TestWithParam<BatchCase> {};

TEST_P(RenderBatchCases, ReadWhatTheFolderOrListHolds) {
    const BatchCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir at(dir.path());
    const std::string wave = waveform_file_text(snapshot_at_1v_10ms());
    for (const char* name :
         {"run/b.txt", "run/B.TXT", "run/a.txt", "run/.hidden.txt", "run/notes.csv",
          "run/sub.txt/c.txt", "run/partial.txt.Xy12ab", "one/only.txt", "d/w.csv", "x\ny.txt"}) {
        at.mkpath(QFileInfo(at.filePath(name)).path());
        put_file(at.filePath(name), wave);
    }
    put_file(at.filePath("run/short.txt"), "5\r\nG\r\n");
    at.mkpath("empty");
    put_file(at.filePath("list"), "run/a.txt\n\none\nrun/b.txt\n");

    const Finished r = run_orvane_fed(dir.path(), c.arguments, c.input);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), c.out.size()) << r.out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(c.out[i], 0), 0u) << lines[i];
    std::string err = c.err;
    if (const auto pos = err.find("$DIR"); pos != std::string::npos)
        err.replace(pos, 4, dir.path().toStdString());
    if (err.empty())
        EXPECT_EQ(r.err, "");
    else
        EXPECT_NE(r.err.find(err), std::string::npos) << r.err;
    for (const QString& name : c.written)
        EXPECT_TRUE(QFileInfo(at.filePath(name)).isFile()) << name.toStdString();
    // No input is ever written over.
    EXPECT_TRUE(file_bytes(at.filePath("d/w.csv")) == wave);
}

const std::string kTryHelp = "\nTry 'orvane --help' for more information.\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderBatchCases,
    ::testing::Values(
        // Only the waveform files, in byte order; not hidden ones, a folder's own folders or
        // what a save in progress leaves. A file refused is named, and the rest still done.
        BatchCase{"FolderInNameOrder",
                  {"--render", "run", "--measure", "--format", "csv"},
                  {},
                  1,
                  {"file,", "run/B.TXT,", "run/a.txt,", "run/b.txt,"},
                  "orvane: Could not load $DIR/run/short.txt:",
                  {}},
        BatchCase{"FolderWithASlash",
                  {"--render", "one/", "--measure", "--format", "csv"},
                  {},
                  0,
                  {"file,", "one/only.txt,"},
                  "",
                  {}},
        // A folder may hold one file, but stands for several: its lines name their file, and
        // its outputs go into a folder.
        BatchCase{"FolderOfOneFile",
                  {"--render", "one", "--measure", "--png", "pictures"},
                  {},
                  0,
                  {"one/only.txt: CH1 vpp=", "one/only.txt: CH2 vpp="},
                  "",
                  {"pictures/only.png"}},
        BatchCase{"FilesAndFoldersMixed",
                  {"--render", "d/../run/a.txt", "one", "--measure", "--format", "csv"},
                  {},
                  0,
                  {"file,", "d/../run/a.txt,", "one/only.txt,"},
                  "",
                  {}},
        BatchCase{"EmptyFolder",
                  {"--render", "empty", "one", "--measure", "--format", "csv"},
                  {},
                  1,
                  {"file,", "one/only.txt,"},
                  "orvane: The folder $DIR/empty holds no waveform file (*.txt)",
                  {}},
        // Lines of a list: empty ones skipped; a folder in a list stands for its files.
        BatchCase{"ListFile",
                  {"--render", "--files-from", "list", "--measure", "--format", "csv"},
                  {},
                  0,
                  {"file,", "run/a.txt,", "one/only.txt,", "run/b.txt,"},
                  "",
                  {}},
        BatchCase{"ListAfterTheFilesGiven",
                  {"--render", "one/only.txt", "--files-from", "-", "--measure", "--format", "csv"},
                  "run/b.txt\n",
                  0,
                  {"file,", "one/only.txt,", "run/b.txt,"},
                  "",
                  {}},
        BatchCase{"NulSeparatedNameWithANewline",
                  {"--render", "--files-from", "-", "-0", "--measure", "--format", "csv"},
                  QByteArray("x\ny.txt\0run/a.txt\0", 18),
                  0,
                  {"file,", "x\\ny.txt,", "run/a.txt,"},
                  "",
                  {}},
        BatchCase{"ListIntoOutputFolders",
                  {"--render", "--files-from", "-", "--csv", "samples"},
                  "run/a.txt\none/only.txt\n",
                  0,
                  {},
                  "",
                  {"samples/a.csv", "samples/only.csv"}},
        // Outputs are checked against every listed input before anything is written.
        BatchCase{"ListedInputWouldBeOverwritten",
                  {"--render", "--files-from", "-", "--csv", "d"},
                  "one/only.txt\nd/w.csv\n",
                  2,
                  {},
                  "orvane: $DIR/d/w.csv is the input d/w.csv, which it would overwrite",
                  {}},
        BatchCase{"ListedInputsWriteOneOutput",
                  {"--render", "--files-from", "-", "--png", "out"},
                  "run/a.txt\nrun/sub.txt/c.txt\nrun/../run/a.txt\n",
                  2,
                  {},
                  "would both write $DIR/out/a.png",
                  {}},
        BatchCase{"MissingList",
                  {"--render", "one", "--files-from", "gone", "--measure", "--format", "csv"},
                  {},
                  1,
                  {"file,", "one/only.txt,"},
                  "orvane: Could not read the list $DIR/gone: No such file or directory",
                  {}},
        BatchCase{"EmptyListOnStandardInput",
                  {"--render", "--files-from", "-", "--measure", "--format", "csv"},
                  {},
                  0,
                  {"file,"},
                  "",
                  {}},
        BatchCase{"NulWithoutList",
                  {"--render", "one", "-0", "--measure"},
                  {},
                  2,
                  {},
                  "orvane: -0 goes only with --files-from" + kTryHelp,
                  {}},
        BatchCase{"ListWithoutRender",
                  {"--files-from", "list"},
                  {},
                  2,
                  {},
                  "orvane: --files-from goes only with --render" + kTryHelp,
                  {}}),
    RowName());

} // namespace
} // namespace orvane::testing
