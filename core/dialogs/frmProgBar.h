#pragma once
// The progress window: an animation, a progress bar and a message. It starts the owner's work
// when it becomes active and closes when the owner unloads it; it has no button and no close
// box of its own.
#include "core/dialogs/clsPass.h"

#include <QDialog>
#include <exception>
#include <memory>

class QLabel;
class QMovie;
class QProgressBar;

class frmProgBar : public QDialog {
    Q_OBJECT
public:
    explicit frmProgBar(std::shared_ptr<clsPass> pass);
    ~frmProgBar() override;

    // The relay whose events the window handles (set before the window is shown).
    std::shared_ptr<clsPass> m_clsPass;

    QLabel* Animation1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* lblMsg = nullptr;

    // True once the window has started the owner's work (at most once per window).
    bool IsActivated() const { return m_bActivated; }
    bool IsUnloaded() const { return m_bUnloaded; }
    // The error the owner's work raised inside the activation, if any; cleared by the call.
    std::exception_ptr TakeError();

    // Path of the animation file beside the program.
    static QString AnimationPath();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void FormLoad();
    void FormActivate();
    void HandleUnload();
    void DoEvents();

    QMovie* m_movie = nullptr;
    bool m_bActivated = false;
    bool m_bUnloaded = false;
    std::exception_ptr m_error;
};
