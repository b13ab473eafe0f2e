// How the layers under the faces speak to the person running an export: they
// tell messages, ask questions, record run warnings, move the progress, and
// look at Cancel, all through this one interface. The export job owns the one
// its steps use and passes what they say on to its face (a dialog, the command
// line, a test), which shows and answers it in its own way; none of those
// layers knows a dialog.
#pragma once

#include <string>

namespace brindle::platform {

enum class MessageIcon { None, Information, Warning, Error, Question };

// Something to tell; a face shows it and goes on. The texts are translated.
struct Message {
    std::string text;
    std::string caption;  // empty: the face's own
    MessageIcon icon = MessageIcon::None;
};

// What a question is about, so that a face without a person can answer the
// ones its own rules cover and refuse the others.
enum class QuestionKind {
    Overwrite,  // may earlier output be replaced
    Other,
};

// A question with the answers OK and Cancel.
struct Question {
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::Question;
    QuestionKind kind = QuestionKind::Other;
};

class Feedback {
public:
    virtual ~Feedback() = default;

    virtual void tell(const Message& message) = 0;
    // True for OK; closing the question without a choice answers Cancel.
    virtual bool ask(const Question& question) = 0;
    // A warning for after a complete export; recorded once however often it comes.
    virtual void warn(const std::string& text) = 0;
    // The caption of the work now starting (translated); lets the face repaint.
    virtual void setCaption(const std::string& text) = 0;
    virtual void setProgress(int position) = 0;  // 0 to 100
    // Lets the face repaint and see Cancel: called between rows and while a statement runs.
    virtual void pump() = 0;
    virtual bool cancelRequested() const = 0;
    // Around work that shows nothing while it lasts.
    virtual void setBusy(bool busy) = 0;

    // Conveniences over tell.
    void tell(const std::string& text, const std::string& caption = {}) { tell({text, caption, MessageIcon::None}); }
    void tellError(const std::string& text, const std::string& caption = {}) {
        tell({text, caption, MessageIcon::Error});
    }
};

// Keeps the face busy for a scope, also when an exception leaves.
class BusyScope {
public:
    explicit BusyScope(Feedback& feedback) : feedback_(feedback) { feedback_.setBusy(true); }
    ~BusyScope() { feedback_.setBusy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    Feedback& feedback_;
};

}  // namespace brindle::platform
