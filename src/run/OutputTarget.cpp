// The checks and questions of an export's target; see OutputTarget.h.
#include "run/OutputTarget.h"

#include "platform/Feedback.h"
#include "platform/FileErrors.h"
#include "platform/I18n.h"
#include "platform/VisibleText.h"
#include "run/OutputLock.h"
#include "run/Validation.h"
#include "writers/OutputFormats.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace brindle::run {
namespace {

namespace fs = std::filesystem;
using platform::tr;

// Looks at the entry itself and not at what a link points to, so a dangling link counts as
// existing and is asked about before it is replaced. An entry whose status cannot be read counts
// as absent.
bool fileExists(const fs::path& file) {
    std::error_code error;
    return fs::exists(fs::symlink_status(file, error));
}

// Whether a run may put its own file in place of this one. A file without
// write permission for its owner counts as read-only and is kept, as the
// read-only attribute keeps a file on the system the formats come from; a
// folder of that name is never replaced.
bool replaceable(const fs::path& file) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(file, error);
    // Where there is no entry, nothing stands in the way, so names of a first export pass.
    if (!fs::exists(status)) return true;
    if (fs::is_directory(status)) return false;
    // A link is judged before the permission bits, because the rename replaces the link itself and
    // leaves its target alone. For a plain file only the owner's write bit counts: mode 0644 may
    // be replaced, mode 0444 is kept.
    return fs::is_symlink(status) || (status.permissions() & fs::perms::owner_write) != fs::perms::none;
}

// True for an empty list.
bool allReplaceable(const std::vector<fs::path>& files) { return std::all_of(files.begin(), files.end(), replaceable); }

// False for an empty list, so a format without markers raises no question.
bool anyExists(const std::vector<fs::path>& files) { return std::any_of(files.begin(), files.end(), fileExists); }

// The same file, by whatever name or link: the same file once both exist,
// else the same name once links and ".." are resolved.
bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    // Compares device and inode, so hard links and symbolic links to one file match. It cannot
    // settle the matter while a file is still to be written; the names decide then.
    if (fs::equivalent(a, b, error) && !error) return true;
    // Resolves the part of the path that exists and tidies the rest as text, so
    // "/data/x/../list.txt" and "/data/list.txt" agree before either file is there.
    const fs::path first = fs::weakly_canonical(a, error);
    if (error) return false;
    const fs::path second = fs::weakly_canonical(b, error);
    return !error && first == second;
}

std::string cannotDeleteFilesMessage() {
    return tr(
        "The existing files cannot be deleted at this point in time, either because they are already open or you "
        "don't have permission.");
}

// Shared by the earlier output and the excluded list. The lone companion's question is built apart
// because it has another title and a warning icon.
platform::Question overwriteQuestion(std::string text) {
    return {std::move(text), tr("Brindle"), platform::MessageIcon::Question, platform::QuestionKind::Overwrite};
}

void tellPlain(platform::Feedback& feedback, const std::string& text) { feedback.tell(text, tr("Brindle")); }

// Throws whenever it is called. The error carries the path about to be written, not the
// database's.
void refuseRecordsDatabase(const fs::path& written, const fs::path& database) {
    throw EValidation(
        platform::formatText(tr("The export would write %s, which is the records database %s. Choose another output."),
                             {written.string(), database.string()}),
        written);
}

void checkExcludedList(const fs::path& list, const preparation::RunOptions& options, const TargetFiles& files,
                       const fs::path& addinFolder) {
    std::error_code error;
    const fs::path folder = list.parent_path();
    // A bare file name has an empty parent path, which stands for the working directory.
    if (!fs::is_directory(folder.empty() ? fs::path(".") : folder, error))
        throw EValidation(platform::formatText(tr("The folder %s does not exist."), {folder.string()}), folder);
    // Gathered by hand instead of with files.all(), which holds the list itself and would make it
    // clash with its own name.
    std::vector<fs::path> own = files.output;
    own.push_back(files.settingsCopy);
    // The lock file is no published file, yet the list must not take its name: OutputLock unlinks
    // that name when it ends and would remove the list with it. An empty outputFile marks a format
    // that goes into a folder, so "/out" gives "/out/.brindle.lock", while "/out/a.x" gives
    // "/out/.a.x.lock".
    own.push_back(OutputLock::lockFileOf(options.outputFile.empty() ? fs::path(options.outputFolder)
                                                                    : fs::path(options.outputFile),
                                         options.outputFile.empty()));
    for (const fs::path& file : own) {
        if (sameFile(list, file))
            throw EValidation(platform::formatText(tr("The list of the occurrences left out cannot be written to %s, "
                                                      "which is a file of the export's own output. Choose another "
                                                      "file."),
                                                   {list.string()}),
                              list);
    }
    // The list may lie in another folder than the output, so the check of the output folder does
    // not cover it.
    if (!addinFolder.empty() && inFolder(list, addinFolder))
        throw EValidation(platform::formatText(tr("The list of the occurrences left out, %s, would lie in the add-in "
                                                  "folder %s, whose files Brindle needs. Choose another file."),
                                               {list.string(), addinFolder.string()}),
                          list);
}

// The longest file name the folder takes; the common limit when it cannot tell.
std::size_t longestNameIn(const fs::path& folder) {
    constexpr std::size_t kCommonLimit = 255;
    // pathconf gives -1 both for a failure and for a folder without a limit; either way the common
    // limit is used.
    const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : kCommonLimit;
}

// Standard output lists the files written, one a line, and a name the folder
// cannot hold would fail only once the export is done: both found first.
void checkFileNames(const TargetFiles& files, const preparation::RunOptions& options) {
    for (const fs::path& file : files.all()) {
        if (file.string().find_first_of("\r\n") != std::string::npos)
            throw EValidation(platform::formatText(tr("The name %s holds a line break, which no output name may "
                                                      "hold. Choose a name without one."),
                                                   {platform::visibleText(file.string())}),
                              file);
        // Asked anew for each file, since the excluded list may lie on another file system with
        // another limit.
        const std::size_t limit = longestNameIn(file.parent_path());
        // Counted in bytes, as the limit is: an "ä" in UTF-8 takes two.
        const std::size_t length = file.filename().string().size();
        if (length <= limit) continue;
        // The user chose the output's name and not the settings copy's, so this message says how
        // long the output's name may be.
        if (file == files.settingsCopy && !options.outputFile.empty()) {
            // What the settings copy's name adds to the output's. With a limit of 255, an output
            // name of 250 bytes and a copy name of 262, longer is 12 and the message allows 243.
            // Both sizes are unsigned, so this needs a copy name no shorter than the output's; the
            // message's own subtraction falls back to 0 for the same reason.
            const std::size_t longer = length - fs::path(options.outputFile).filename().string().size();
            throw EValidation(
                platform::formatText(tr("The settings copy written beside the output, %s, would have a name of %s "
                                        "bytes, more than the %s a file name may have there. Choose an output "
                                        "name of at most %s bytes."),
                                     {file.string(), std::to_string(length), std::to_string(limit),
                                      std::to_string(limit > longer ? limit - longer : 0)}),
                file);
        }
        throw EValidation(platform::formatText(tr("The name of %s has %s bytes, more than the %s a file name may "
                                                  "have there. Choose a shorter name."),
                                               {file.string(), std::to_string(length), std::to_string(limit)}),
                          file);
    }
}

// Putting a file in place renames it over the name: over a device, a named
// pipe or a folder's entry that would take something that is no earlier output.
void refuseWhatIsNoFile(const TargetFiles& files) {
    for (const fs::path& file : files.all()) {
        std::error_code error;
        const fs::file_status entry = fs::symlink_status(file, error);
        // Links pass because the rename takes only the link. An absent entry passes too, as there
        // is nothing to lose.
        if (error || !fs::exists(entry) || fs::is_regular_file(entry) || fs::is_symlink(entry)) continue;
        throw EValidation(platform::formatText(tr("The output %s %s; an export replaces only files. Choose another name."),
                                               {file.string(), platform::whyNoFile(file)}),
                          file);
    }
}

}  // namespace

// The order matters to the checks: they stop at the first file they refuse, so a fault in the
// output is told before one in the settings copy or the list.
std::vector<fs::path> TargetFiles::all() const {
    std::vector<fs::path> files = output;
    files.push_back(settingsCopy);
    if (excludedList) files.push_back(*excludedList);
    return files;
}

TargetFiles targetFiles(const preparation::RunOptions& options, const std::optional<fs::path>& excludedList) {
    // Filled by position, so the order must follow the fields of TargetFiles.
    return {writers::outputFiles(options), writers::settingsCopyFile(options), excludedList};
}

bool inFolder(const fs::path& path, const fs::path& folder) {
    // By device and inode: a folder reached by another name, a link or a bind
    // mount is the same folder.
    struct stat outer {};
    // A folder that cannot be looked up, an empty name included, contains nothing.
    if (::stat(folder.c_str(), &outer) != 0) return false;
    std::error_code error;
    // Links and ".." are resolved before the walk, since parent_path only cuts text: above a
    // linked folder it would climb to the link's parent and miss the real one.
    fs::path at = fs::weakly_canonical(path, error);
    if (error) at = fs::absolute(path, error);
    for (;;) {
        struct stat inner {};
        // Parts not yet created fail here and the walk goes on. For "/addin/new/a.x" in "/addin",
        // the file and "new" are missing, then "/addin" matches.
        if (::stat(at.c_str(), &inner) == 0 && inner.st_dev == outer.st_dev && inner.st_ino == outer.st_ino)
            return true;
        // The root is its own parent, so without this test the walk would never end.
        if (!at.has_relative_path()) return false;
        at = at.parent_path();
    }
}

// Throws at the first check that fails and asks nothing. The list comes last, once the output it
// is compared with has passed.
void CheckOutputTarget(const preparation::RunOptions& options, const TargetFiles& files,
                       const std::optional<fs::path>& recordsDatabase, const fs::path& addinFolder) {
    const writers::OutputFormatFacts& format = writers::outputFormat(options.format);
    checkFileNames(files, options);
    refuseWhatIsNoFile(files);
    // Another extension would put the output beside the name given (a
    // shapefile) or give it a name that says something else: either way a
    // file of somebody else's could be replaced.
    std::string wanted(".");
    // The format keeps its extension without the dot, while path::extension() returns it with one.
    // The comparison minds letter case: where ".abc" is wanted, "a.ABC" is refused.
    wanted += format.extension;
    if (!format.writesIntoFolder() && fs::path(options.outputFile).extension() != wanted) {
        throw EValidation(
            platform::formatText(tr("The output file %s does not end in .%s, as a file of the format %s must. Choose "
                                    "a name ending in .%s."),
                                 {options.outputFile, std::string(format.extension), tr(format.item),
                                  std::string(format.extension)}),
            options.outputFile);
    }
    if (recordsDatabase) {
        for (const fs::path& written : files.all()) {
            std::error_code error;
            // Follows links, so an output name that links to the database is refused as well. A
            // file not there yet gives an error or false and passes, as it cannot be the database.
            if (fs::equivalent(written, *recordsDatabase, error) && !error)
                refuseRecordsDatabase(written, *recordsDatabase);
        }
    }
    if (!addinFolder.empty() && inFolder(options.outputFolder, addinFolder)) {
        throw EValidation(platform::formatText(tr("The output folder %s lies in the add-in folder %s, whose files "
                                                  "Brindle needs. Choose another folder."),
                                               {options.outputFolder, addinFolder.string()}),
                          options.outputFolder);
    }
    if (files.excludedList) checkExcludedList(*files.excludedList, options, files, addinFolder);
}

// Questions and write checks take turns, and the first "no" or the first file that cannot be
// replaced ends it. A "no" is not followed by a message; a file that cannot be replaced is.
bool MayReplaceEarlierOutput(const preparation::RunOptions& options, const TargetFiles& files,
                             const OverwriteAnswer& answer, platform::Feedback& feedback) {
    const writers::OutputFormatFacts& format = writers::outputFormat(options.format);
    const std::vector<fs::path> markers = writers::earlierOutputMarkers(options);
    std::optional<fs::path> lone;
    if (format.loneCompanion) lone = fs::path(options.outputFile).replace_extension(format.loneCompanion->extension);

    if (anyExists(markers)) {
        if (!answer(overwriteQuestion(tr(format.overwriteQuestion)))) return false;
        // Tested after the answer, so someone who keeps the earlier output is not also told that
        // it cannot be deleted.
        if (!allReplaceable(markers)) {
            tellPlain(feedback, cannotDeleteFilesMessage());
            return false;
        }
    } else if (lone && fileExists(*lone)) {
        // Asked only when no marker exists, so the earlier output and its companion never raise
        // two questions in one run.
        const platform::Question question{
            platform::formatText(tr(format.loneCompanion->question), {lone->filename().string()}), tr("Warning"),
            platform::MessageIcon::Warning, platform::QuestionKind::Overwrite};
        if (!answer(question)) return false;
    }
    // Holds for both branches above: a companion found beside the markers had no question of its
    // own but must still be replaceable. A missing one passes.
    if (lone && !replaceable(*lone)) {
        tellPlain(feedback, tr(format.loneCompanion->cannotReplace));
        return false;
    }
    // Covers output files that are not among the markers, and so may have raised no question.
    if (!allReplaceable(files.output)) {
        tellPlain(feedback, cannotDeleteFilesMessage());
        return false;
    }

    // The list has a name of its own choosing, so agreeing to replace the output does not cover
    // it.
    if (files.excludedList && fileExists(*files.excludedList)) {
        if (!answer(overwriteQuestion(platform::formatText(
                tr("The file %s already exists. Are you sure you want to overwrite it?"),
                {files.excludedList->string()}))))
            return false;
        if (!replaceable(*files.excludedList)) {
            tellPlain(feedback, cannotDeleteFilesMessage());
            return false;
        }
    }
    // Also reached without a question when nothing was there before.
    return true;
}

}  // namespace brindle::run
