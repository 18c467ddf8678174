#pragma once
// The application object: the main form, the run and its end, and the failures it reports.

#include <forms/Forms.h>
#include <memory>
#include <string>

namespace forms {

namespace detail {
    class Startup;
} // namespace detail

// The application object: it owns the main window, runs the event loop and
// reports failures that escape event handlers. One exists at a time.
class TApplication : public TComponent {
public:
    // Only the program's name reaches the toolkit: the program reads no
    // command line.
    explicit TApplication(const char* ProgramName);
    ~TApplication() override;

    static TApplication* Instance() { return instance_; }

    // The program's desktop entry, without ".desktop": desktops show its
    // windows under the entry's name and icon.
    void SetDesktopFileName(const std::string& Name);

    // Starts the toolkit. Where no display can be opened, says so in one line
    // on stderr and ends the process with status 1.
    void Initialize();

    // Builds a form owned by the application and stores it in Reference; the
    // first becomes the main form. A failure is reported and ends the run.
    template <class Form>
    void CreateForm(Form*& Reference);

    // Shows the main form and handles events until Terminate.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }

    TCustomForm* MainForm() const { return mainForm_; }
    const std::string& Title() const { return title_; }
    // 0, or 1 once start-up has failed.
    int ExitCode() const { return exitCode_; }

    // Reports the exception being handled in a message box. Only inside a
    // catch block.
    void HandleException(TObject* Sender) noexcept;
    void ShowException(const std::string& Message);

private:
    void SetMainForm(TCustomForm* Form);
    void CreateFormFailed() noexcept;

    static TApplication* instance_;
    std::string programName_;
    std::string title_;
    std::unique_ptr<detail::Startup> startup_; // the toolkit, once started
    TCustomForm* mainForm_ = nullptr;
    bool terminated_ = false;
    int exitCode_ = 0;
};

template <class Form>
void TApplication::CreateForm(Form*& Reference)
{
    try {
        Initialize();
        Reference = Create<Form>(this);
        if (!mainForm_)
            SetMainForm(Reference);
    } catch (...) {
        CreateFormFailed();
    }
}

} // namespace forms
