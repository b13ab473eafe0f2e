/*
 * Merges a folder tree into a destination folder and turns filesystem errors during the copy into
 * a message box and a failing result. The checks and the question about an existing target come
 * first, so nothing is written until they have passed.
 */
#include "addin/ShellFileOperation.h"

#include "platform/I18n.h"
#include "platform/ui/UiServices.h"

#include <filesystem>

namespace brindle::addin {
namespace {

namespace fs = std::filesystem;
using platform::formatText;
using platform::tr;

constexpr int kCopyFailed = 1;

// Copies the tree of source onto target, replacing files of the same name.
void copyTree(const fs::path& source, const fs::path& target) {
    // The iterator does not yield source itself, so its counterpart is made here; this also makes
    // a missing destination.
    fs::create_directories(target);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source)) {
        // With source /a/Brindle, the entry /a/Brindle/x/y.txt goes to x/y.txt under target.
        const fs::path to = target / fs::relative(entry.path(), source);
        if (entry.is_directory())
            fs::create_directories(to);
        else
            fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing);
    }
}

}  // namespace

ShellOperationResult ShellCopyFolder(platform::UiServices& ui, const std::string& source, const std::string& destination) {
    const auto fail = [&](const std::string& why) {
        ui.messageBox(formatText(tr("Cannot copy %s: %s"), {source, why}), tr("Error Copying Folder"),
                      platform::MessageIcon::Error, platform::MessageButtons::Ok);
        return ShellOperationResult{kCopyFailed, false};
    };
    std::error_code error;
    // The error_code overloads below keep these checks, which stand outside the try block, from
    // throwing on a filesystem error.
    if (destination.empty()) return fail(tr("no destination folder was given."));
    if (!fs::is_directory(source, error)) return fail(tr("the folder does not exist."));
    const fs::path target = fs::path(destination) / fs::path(source).filename();
    if (fs::exists(target, error)) {
        const auto answer = ui.messageBox(
            formatText(tr("The folder %s already contains a folder named %s. Files of the same name in it will be "
                          "replaced. Do you still want to copy the folder?"),
                       {destination, fs::path(source).filename().string()}),
            tr("Confirm Folder Replace"), platform::MessageIcon::Question, platform::MessageButtons::YesNoCancel);
        // No returns the same value as a finished copy; only the aborted flag marks a cancel, with
        // result still 0.
        if (answer == platform::MessageAnswer::No) return {};
        if (answer != platform::MessageAnswer::Yes) return {0, true};
    }
    try {
        copyTree(source, target);
    } catch (const fs::filesystem_error& failure) {
        return fail(failure.code().message() + ".");
    }
    return {};
}

}  // namespace brindle::addin
