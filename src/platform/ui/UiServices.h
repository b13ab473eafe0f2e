// What a face with a person offers: message boxes, questions, file and
// folder dialogs, the message pump and the busy cursor. The wizard and the
// views use it; the layers under them speak through Feedback instead.
#pragma once

#include "platform/Feedback.h"

#include <optional>
#include <string>
#include <vector>

namespace brindle::platform {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
// What a person answered; closing a question without a choice answers Cancel.
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct FileFilter {
    std::string description;  // "Esri shp file"
    std::string pattern;      // "*.shp"
};

struct SaveFileRequest {
    std::string title;
    std::string initialFolder;
    std::vector<FileFilter> filters;
    int filterIndex = 0;           // 0-based entry selected first
    std::string defaultExtension;  // without the dot, appended when the name has none
    std::string fileName;          // proposed name
    bool askOverwrite = false;     // the dialog itself asks before choosing an existing file
};

class UiServices {
public:
    virtual ~UiServices() = default;

    // Shows text and waits for an answer; with MessageButtons::Ok the answer is Ok.
    virtual MessageAnswer messageBox(const std::string& text, const std::string& caption,
                                     MessageIcon icon, MessageButtons buttons) = 0;
    // The chosen full file name; empty when cancelled.
    virtual std::optional<std::string> saveFileDialog(const SaveFileRequest& request) = 0;
    // The chosen folder; empty when cancelled. A newly typed folder is not created.
    virtual std::optional<std::string> selectFolderDialog(const std::string& startFolder) = 0;
    // Processes waiting events so a display repaints and Cancel can be seen.
    virtual void processMessages() = 0;
    virtual void setBusyCursor(bool busy) = 0;

    // Conveniences over messageBox.
    void showMessage(const std::string& text, const std::string& caption = {}) {
        messageBox(text, caption, MessageIcon::None, MessageButtons::Ok);
    }
    void showError(const std::string& text, const std::string& caption = {}) {
        messageBox(text, caption, MessageIcon::Error, MessageButtons::Ok);
    }
    // True only for OK.
    bool confirm(const std::string& text, const std::string& caption = {}) {
        return messageBox(text, caption, MessageIcon::Question, MessageButtons::OkCancel) ==
               MessageAnswer::Ok;
    }
};

}  // namespace brindle::platform
