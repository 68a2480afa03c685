/*
 * Checks the program's information text without and with a database connection, then the window
 * that shows it. Each test registers a local data module through SetDM and unregisters it before
 * the module goes out of scope, so that no dangling pointer is left for the next test.
 */
#include "AppTestSupport.h"
#include "app/core/DataModule.h"
#include "components/ZelMisc.h"
#include "platform/FileVersion.h"
#include "platform/Paths.h"
#include "settings/dialogs/AppInformationDlg.h"
#include "settings/dialogs/AppInformationText.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QStringList Lines(const QString& text)
{
    // No final line break means that the last element is real text, which lines.back() relies on
    // below.
    return text.split(QStringLiteral("\r\n"));
}

TEST(AppInformationDlg, TextOfAnUnconnectedProgram)
{
    TDM dataModule;
    SetDM(&dataModule);
    const QStringList lines = Lines(TfrmInformation::InformationText());
    // Unregistered before the first ASSERT, because a failing ASSERT leaves the test at once.
    SetDM(nullptr);
    // Guards the fixed indexes that follow.
    ASSERT_GT(lines.size(), 80);
    EXPECT_EQ(lines[0], QString::fromUtf8("Експорт на данни към Кредора от Медикон 2"));
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2].toStdString(), "Версия на програмата: " + GetFileVersionText(ProgramFilePath()));
    // Pins the actual number, which the comparison above would not notice changing.
    EXPECT_EQ(lines[2], QString::fromUtf8("Версия на програмата: 1.0.2.2"));
    EXPECT_EQ(lines[3], QString::fromUtf8("Версия на базата данни: "));
    EXPECT_EQ(lines[4], QString());
    EXPECT_EQ(lines[5], QString::fromUtf8("ТИП ДОКУМЕНТ:"));
    EXPECT_EQ(lines[6], QString::fromUtf8("     1.) Доставка по своб. прод. (фактура) или кредитно известие по своб. "
                                          "прод. (фактура) (стойността е отрицателна) "));
    EXPECT_TRUE(lines.contains(QString::fromUtf8("СТРУКТУРА НА ФАЙЛА ЗА ПРОДАЖБИТЕ")));
    EXPECT_TRUE(lines.contains(QString::fromUtf8("РАЗДЕЛИТЕЛ ЗА ПОЛЕТАТА НА ЕДИН ЗАПИС: | (ASCII Код 124)")));
    const qsizetype contacts = lines.indexOf(QString::fromUtf8("ЗА КОНТАКТИ:"));
    // indexOf gives -1 for a missing heading, so stop before indexing backwards from it.
    ASSERT_GT(contacts, 0);
    EXPECT_EQ(lines[contacts - 1], QString());
    EXPECT_EQ(lines[contacts - 2], QString::fromUtf8("Кодиране на файловете: WINDOWS ANSI"));
    EXPECT_EQ(lines.back(), QString::fromUtf8("     web: https://example.org/export-kredora"));
    EXPECT_FALSE(TfrmInformation::InformationText().endsWith(QStringLiteral("\n")));
    // Payment times follow payment methods without an empty line.
    const qsizetype times = lines.indexOf(QString::fromUtf8("ТИП НА ПЛАЩАНЕ:"));
    EXPECT_EQ(lines[times - 1], QString::fromUtf8("     6.) Платежно нареждане"));
}

TEST(AppInformationDlg, TextOfAConnectedProgram)
{
    auto database = TestDatabase::Create(false);
    // Four different numbers show that each part lands in its own place: 2.3.95.107.
    database->Execute("UPDATE COMPANY_DATA SET VER_MAJOR = 2, VER_MINOR = 3, VER_RELEASE = 95, VER_BUILD = 107;");
    TDM dataModule;
    SetDM(&dataModule);
    ASSERT_TRUE(dataModule.ConnectDatabase("127.0.0.1", database->Folder()));
    const QStringList lines = Lines(TfrmInformation::InformationText());
    dataModule.CloseDatabase();
    SetDM(nullptr);
    EXPECT_EQ(lines[3], QString::fromUtf8("Версия на базата данни: 2.3.95.107"));
}

TEST(AppInformationDlg, ReadOnlyWindowClosedByEscape)
{
    TDM dataModule;
    SetDM(&dataModule);
    TfrmInformation window(nullptr);
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Информация за работата на приложението"));
    EXPECT_EQ(window.size(), QSize(600, 400));
    bool readOnly = false;
    QColor focusColor;
    QString shown;
    // Set up before ShowInfo, since these steps must run while the window is open. The findings go
    // into locals that are checked after it closes.
    WhenModalActive([&](QWidget*) {
        QPlainTextEdit* text = window.mAppInfo();
        readOnly = text->isReadOnly();
        shown = text->toPlainText();
        focusColor = text->palette().color(QPalette::Base);
        QTest::keyClicks(text, "xyz");
        text->selectAll();
        // Sizes are compared because selectedText separates paragraphs with U+2029 where
        // toPlainText has a newline; the lengths still agree.
        EXPECT_EQ(text->textCursor().selectedText().size(), shown.size()) << "the text can be selected";
        QTest::keyClick(text, Qt::Key_Escape);
    });
    window.ShowInfo();
    SetDM(nullptr);
    // Closing by Escape must give 1, whereas a rejected QDialog gives 0.
    EXPECT_EQ(window.result(), 1);
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(focusColor, clInfoBk);
    // The editor returns plain newlines, although the source text separates its lines with CR LF.
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8("Експорт на данни към Кредора от Медикон 2\n\nВерсия")));
    EXPECT_EQ(window.mAppInfo()->toPlainText(), shown) << "typing changes nothing";
}

} // namespace
