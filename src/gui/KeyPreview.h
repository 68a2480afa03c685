#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;
class QWidget;

// Lets a window see key presses before its controls do: the handler runs for every key press
// inside the window and answers whether it consumed the key. Keys of other windows that the
// form owns (a file dialog it opens) are theirs alone.
class TKeyPreview : public QObject {
public:
    using THandler = std::function<bool(QKeyEvent* event)>;

    // Watches the form and every widget it holds when called (call after building the form).
    TKeyPreview(QWidget* form, THandler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsOwnControl(QObject* watched) const;

    QWidget* m_form;
    THandler m_handler;
};
