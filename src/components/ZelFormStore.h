#pragma once

#include "platform/Exception.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

class QWidget;
class QWindow;
class TRegIniFile;
class TZelFormStore;

enum TStoredFormProp { sfpLeft, sfpTop, sfpWidth, sfpHeight, sfpState };

// A set of TStoredFormProp: bit 0 = sfpLeft ... bit 4 = sfpState.
class TStoredFormProps {
public:
    constexpr TStoredFormProps() = default;
    constexpr TStoredFormProps(std::initializer_list<TStoredFormProp> props)
    {
        for (TStoredFormProp prop : props)
            Bits_ |= 1u << prop;
    }
    static constexpr TStoredFormProps FromBits(unsigned bits)
    {
        TStoredFormProps props;
        props.Bits_ = bits & 31u;
        return props;
    }
    constexpr bool Contains(TStoredFormProp prop) const { return (Bits_ >> prop) & 1u; }
    constexpr unsigned Bits() const { return Bits_; }
    constexpr bool operator==(const TStoredFormProps&) const = default;

private:
    unsigned Bits_ = 0;
};

// How the form is placed when it opens, and how its border behaves: the two settings of the
// form that decide which placement values take part.
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

using TGetKeyEvent = std::function<void(TZelFormStore* sender, std::string& key)>;
// R is open on the store's key; pass an empty section to reach values directly under it.
using TStoreSettingsEvent = std::function<void(TZelFormStore* sender, TRegIniFile& R)>;

class EFormStoreError : public Exception {
public:
    using Exception::Exception;
};

// Remembers a form's placement in the per-user registry and gives the form's own handlers
// the open key: restores once at the first show, stores once when the form's window goes
// (the platform window being destroyed, or the store being removed before that). Forms that
// keep values in their handlers should destroy their window (QWidget::destroy) in their own
// destructor, so that the handlers run while the form's controls still exist.
class TZelFormStore : public QObject {
public:
    // owner: a top-level widget; anything else raises "Owner must inherit from TForm".
    explicit TZelFormStore(QObject* owner);
    ~TZelFormStore() override;

    int DefaultHeight = 0;
    int DefaultWidth = 0;
    bool Enabled = true;
    std::string Key;
    TStoredFormProps StoredProps{sfpLeft, sfpTop, sfpWidth, sfpHeight};
    TGetKeyEvent OnGetKey;
    TStoreSettingsEvent OnRestoreSettings;
    TStoreSettingsEvent OnStoreSettings;

    // The owner form's placement settings.
    TPosition FormPosition = poDesigned;
    TFormBorderStyle FormBorderStyle = bsSizeable;

    QWidget* Form() const { return Form_; }
    bool Restored() const { return Restored_; }
    bool Stored() const { return Stored_; }

    std::string GetRegistryKey();
    void RestoreSettings();
    void StoreSettings();
    // Raise "Form does not have a Window-Handle" when the form has no window.
    void RestorePlacement(TRegIniFile& R);
    void StorePlacement(TRegIniFile& R);

    // The application's main form: other forms centre on it.
    static void SetApplicationMainForm(QWidget* form);
    static QWidget* ApplicationMainForm();
    // Where errors inside RestoreSettings/StoreSettings go; by default a critical message box
    // with the application's title. nullptr puts the default back.
    static void SetExceptionHandler(std::function<void(const std::exception&)> handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HasWindow() const;
    void WatchWindow();
    void WindowDestroying();
    bool SizeTakesPart() const;
    bool PositionTakesPart() const;
    QRect ReferenceRect() const;
    void HandleException(const std::exception& error) const;

    QPointer<QWidget> Form_;
    QPointer<QWindow> Window_;
    bool Restored_ = false;
    bool Stored_ = false;
    // The frame's margins as last seen in the normal state.
    std::optional<QPoint> NormalFrameOffset_;
};
