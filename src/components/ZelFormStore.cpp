/*
 * Saves and restores the placement of a top-level form, driven by events. A filter on the form and
 * on its window sees the first show, which restores, and the end of the window, which stores; the
 * destructor stores if that has not happened yet. Restored_ and Stored_ keep these automatic steps
 * from repeating, and a new window clears Stored_. Both directions resolve the key, open it,
 * handle the placement and then call the user's handler, with errors going to one handler shared
 * by all stores.
 */
#include "ZelFormStore.h"

#include "platform/RegIniFile.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPlatformSurfaceEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// Becomes null by itself when the main form is deleted; ReferenceRect then falls back to the
// screen.
QPointer<QWidget> MainForm;
std::function<void(const std::exception&)> ExceptionHandler;

void ShowErrorBox(const std::exception& error)
{
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(),
        QString::fromUtf8(error.what()));
}

// A window rectangle as the platform keeps it: right and bottom are exclusive.
struct TPlacementRect {
    int Left, Top, Right, Bottom;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    // Shifts both edges, so the width stays. Right is changed first because it needs the old Left:
    // 100 to 500 moved to 20 becomes 20 to 420.
    void MoveLeftTo(int left)
    {
        Right += left - Left;
        Left = left;
    }
    void MoveTopTo(int top)
    {
        Bottom += top - Top;
        Top = top;
    }
};

bool IsInNormalState(const QWidget& form)
{
    return !(form.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

// How far the client area lies inside the frame.
QPoint FrameOffset(const QWidget& form)
{
    // A client area at (108, 131) in a frame at (100, 100) gives (8, 31).
    return form.geometry().topLeft() - form.pos();
}

// The normal (restored) rectangle: its place is the frame's, as the form is moved to it, and
// its size the client area's, as the form is sized to it. A maximised or minimised form knows
// only the client rectangle of its normal state; its frame lies the margins of the normal
// state's frame further out (a window manager may draw no frame around a maximised window).
TPlacementRect NormalRect(const QWidget& form, std::optional<QPoint> normalFrameOffset)
{
    const bool normalState = IsInNormalState(form);
    const QRect normal = normalState ? form.geometry() : form.normalGeometry();
    // If the form was never seen in its normal state, the current frame's offset has to serve.
    const QPoint frameOffset = normalState || !normalFrameOffset ? FrameOffset(form) : *normalFrameOffset;
    const QPoint topLeft = normal.topLeft() - frameOffset;
    return {topLeft.x(), topLeft.y(), topLeft.x() + normal.width(), topLeft.y() + normal.height()};
}

QSize ScreenSize()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(0, 0);
}

} // namespace

TZelFormStore::TZelFormStore(QObject* owner) : QObject(owner)
{
    auto* form = qobject_cast<QWidget*>(owner);
    if (!form || !form->isWindow())
        throw EFormStoreError("Owner must inherit from TForm");
    Form_ = form;
    form->installEventFilter(this);
    // The form may already have a window, whose creation the filter would then have missed.
    WatchWindow();
}

TZelFormStore::~TZelFormStore()
{
    // Both filters go first, so that no event reaches a store that is being destroyed.
    if (Form_)
        Form_->removeEventFilter(this);
    if (Window_)
        Window_->removeEventFilter(this);
    // StoreSettings still does nothing here if the form's window is already gone.
    if (Restored_ && !Stored_) {
        Stored_ = true;
        StoreSettings();
    }
}

void TZelFormStore::SetApplicationMainForm(QWidget* form)
{
    MainForm = form;
}

QWidget* TZelFormStore::ApplicationMainForm()
{
    return MainForm;
}

void TZelFormStore::SetExceptionHandler(std::function<void(const std::exception&)> handler)
{
    ExceptionHandler = std::move(handler);
}

void TZelFormStore::HandleException(const std::exception& error) const
{
    if (ExceptionHandler)
        ExceptionHandler(error);
    else
        ShowErrorBox(error);
}

bool TZelFormStore::HasWindow() const
{
    // The platform window, not the widget's created flag: the flag is already cleared when
    // the window announces that it goes.
    return Form_ && Form_->windowHandle() && Form_->windowHandle()->handle();
}

// The form's platform window tells when it is created and destroyed.
void TZelFormStore::WatchWindow()
{
    QWindow* window = Form_ ? Form_->windowHandle() : nullptr;
    // An unchanged window must leave Stored_ as it is, or the same window could be stored twice.
    if (window == Window_)
        return;
    if (Window_)
        Window_->removeEventFilter(this);
    Window_ = window;
    if (Window_) {
        // A new window for the form: it stores again when it goes.
        Stored_ = false;
        Window_->installEventFilter(this);
    }
}

bool TZelFormStore::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Form_) {
        const QEvent::Type type = event->type();
        // Remembered while it can be measured, for NormalRect to use once the form is maximised or
        // minimised.
        if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) && IsInNormalState(*Form_))
            NormalFrameOffset_ = FrameOffset(*Form_);
        if (event->type() == QEvent::Show) {
            WatchWindow();
            if (!Restored_) {
                // Set before restoring, which moves the form and may change its state, so that a
                // further show event cannot start it again. Hiding and showing the form later
                // keeps its current place.
                Restored_ = true;
                RestoreSettings();
            }
        } else if (event->type() == QEvent::WinIdChange) {
            WatchWindow();
        }
    } else if (watched == Window_ && event->type() == QEvent::PlatformSurface) {
        auto type = static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType();
        if (type == QPlatformSurfaceEvent::SurfaceCreated)
            Stored_ = false;
        else
            WindowDestroying();
    }
    return QObject::eventFilter(watched, event);
}

void TZelFormStore::WindowDestroying()
{
    // A form that was never shown has not read its settings, so storing it would overwrite the
    // saved ones. Stored_ is set first, so a failed store is not tried again for this window.
    if (Restored_ && !Stored_) {
        Stored_ = true;
        StoreSettings();
    }
}

std::string TZelFormStore::GetRegistryKey()
{
    // The handler works on a copy and may replace it; Key itself stays unchanged. An empty result
    // turns restoring and storing off.
    std::string key = Key;
    if (OnGetKey)
        OnGetKey(this, key);
    return key;
}

void TZelFormStore::RestoreSettings()
{
    if (!Enabled)
        return;
    try {
        std::string key = GetRegistryKey();
        if (key.empty())
            return;
        TRegIniFile R(key);
        // The placement comes first, so the handler can still override it. If it throws, the
        // handler is not called.
        RestorePlacement(R);
        if (OnRestoreSettings)
            OnRestoreSettings(this, R);
    } catch (const std::exception& error) {
        HandleException(error);
    }
}

void TZelFormStore::StoreSettings()
{
    // A missing window is silently accepted here, whereas StorePlacement raises an error when
    // called directly.
    if (!HasWindow() || !Enabled)
        return;
    try {
        std::string key = GetRegistryKey();
        if (key.empty())
            return;
        TRegIniFile R(key);
        StorePlacement(R);
        if (OnStoreSettings)
            OnStoreSettings(this, R);
    } catch (const std::exception& error) {
        HandleException(error);
    }
}

bool TZelFormStore::SizeTakesPart() const
{
    // Together with PositionTakesPart this sorts the settings: with a sizeable border, poDesigned
    // keeps size and position, poScreenCenter only the size, and poMainFormCenter neither. A
    // bsDialog form never keeps its size.
    bool position = FormPosition == poDesigned || FormPosition == poDefaultPosOnly
        || FormPosition == poScreenCenter || FormPosition == poDesktopCenter;
    return position && (FormBorderStyle == bsSizeable || FormBorderStyle == bsSizeToolWin);
}

bool TZelFormStore::PositionTakesPart() const
{
    return FormPosition == poDesigned || FormPosition == poDefaultSizeOnly;
}

QRect TZelFormStore::ReferenceRect() const
{
    // The main form cannot be centred on itself, so it uses the screen.
    if (MainForm && MainForm != Form_)
        return MainForm->frameGeometry();
    return QRect(QPoint(0, 0), ScreenSize());
}

void TZelFormStore::RestorePlacement(TRegIniFile& R)
{
    if (!HasWindow())
        throw EFormStoreError("Form does not have a Window-Handle");
    QWidget& form = *Form_;
    QRect reference = ReferenceRect();
    TPlacementRect rect = NormalRect(form, NormalFrameOffset_);

    if (SizeTakesPart()) {
        // The stored width wins, then a nonzero DefaultWidth, then the width the form has now.
        if (StoredProps.Contains(sfpWidth))
            rect.Right = rect.Left + R.ReadInteger("", "Width", DefaultWidth != 0 ? DefaultWidth : rect.Width());
        if (StoredProps.Contains(sfpHeight))
            rect.Bottom = rect.Top + R.ReadInteger("", "Height", DefaultHeight != 0 ? DefaultHeight : rect.Height());
    }
    bool centreHorizontally = false;
    bool centreVertically = false;
    if (PositionTakesPart()) {
        if (StoredProps.Contains(sfpLeft)) {
            // Asked separately, because the number read cannot tell a missing value from a stored
            // one equal to the fallback.
            centreHorizontally = !R.ValueExists("Left");
            rect.MoveLeftTo(R.ReadInteger("", "Left", rect.Left));
        }
        if (StoredProps.Contains(sfpTop)) {
            centreVertically = !R.ValueExists("Top");
            rect.MoveTopTo(R.ReadInteger("", "Top", rect.Top));
        }
    }
    // Done after the size is final. A reference at left 200 with width 1000 and a form 400 wide
    // give 200 + 300 = 500.
    if (centreHorizontally)
        rect.MoveLeftTo(reference.left() + (reference.width() - rect.Width()) / 2);
    if (centreVertically)
        rect.MoveTopTo(reference.top() + (reference.height() - rect.Height()) / 2);

    QSize screen = ScreenSize();
    // Bottom and right are corrected before left and top, so a form larger than the screen keeps
    // its top left corner visible. On a screen 1080 high, 900 to 1300 moves up to 680; a form 1200
    // high would land at -120 and is then set to 0. The size is not reduced.
    if (rect.Bottom > screen.height())
        rect.MoveTopTo(rect.Top - (rect.Bottom - screen.height()));
    if (rect.Right > screen.width())
        rect.MoveLeftTo(rect.Left - (rect.Right - screen.width()));
    if (rect.Left < 0)
        rect.MoveLeftTo(0);
    if (rect.Top < 0)
        rect.MoveTopTo(0);

    form.move(rect.Left, rect.Top);
    form.resize(rect.Width(), rect.Height());

    // Applied after the move and resize, so that a maximised form has the restored rectangle to
    // return to. A missing or unknown value means the normal state.
    if (StoredProps.Contains(sfpState)) {
        switch (R.ReadInteger("", "State", 0)) {
        case 1: form.setWindowState(Qt::WindowMinimized); break;
        case 2: form.setWindowState(Qt::WindowMaximized); break;
        default: form.setWindowState(Qt::WindowNoState); break;
        }
    }
}

void TZelFormStore::StorePlacement(TRegIniFile& R)
{
    if (!HasWindow())
        throw EFormStoreError("Form does not have a Window-Handle");
    QWidget& form = *Form_;
    // For a maximised form too this is the normal rectangle, so the full-screen size never
    // replaces the user's own.
    TPlacementRect rect = NormalRect(form, NormalFrameOffset_);
    if (PositionTakesPart()) {
        if (StoredProps.Contains(sfpLeft))
            R.WriteInteger("", "Left", rect.Left);
        if (StoredProps.Contains(sfpTop))
            R.WriteInteger("", "Top", rect.Top);
    }
    if (SizeTakesPart()) {
        if (StoredProps.Contains(sfpWidth))
            R.WriteInteger("", "Width", rect.Width());
        if (StoredProps.Contains(sfpHeight))
            R.WriteInteger("", "Height", rect.Height());
    }
    if (StoredProps.Contains(sfpState)) {
        // Minimised is tested first, as a form can carry both states at once; it is then stored as
        // 1.
        int state = form.isMinimized() ? 1 : form.isMaximized() ? 2 : 0;
        R.WriteInteger("", "State", state);
    }
}
