#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class TKeyPreview;

// The information window: the program and database versions and a description of both
// export files, read-only. Escape closes it.
class TfrmInformation : public QDialog {
    Q_OBJECT
public:
    static constexpr int FormWidth = 600;
    static constexpr int FormHeight = 400;

    explicit TfrmInformation(QWidget* owner);

    // Composes the text, fills the text box and shows the window modally.
    void ShowInfo();
    // The composed text (lines joined by CR LF).
    static QString InformationText();

    QPlainTextEdit* mAppInfo() const { return m_appInfo; }
    // Closes the window with the OK result, as Esc does.
    QPushButton* btnClose = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void mAppInfoEnter();
    void mAppInfoExit();
    bool FormKeyDown(int key);

    QPlainTextEdit* m_appInfo = nullptr;
};
