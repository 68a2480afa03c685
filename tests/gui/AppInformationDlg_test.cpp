/*
 * Checks the program's information text and the window that shows it, against a full copy of the
 * expected text. The text is compared once without a database, where the database version stays
 * blank, and once over a scratch database with a known version. The last test opens the real
 * window and examines it from a handler that runs while it is modal. In each test the data module
 * is registered with SetDM before the text or window is made, and unregistered before it goes out
 * of scope.
 */
#include "AppTestSupport.h"
#include "database/DataModule.h"
#include "components/ZelMisc.h"
#include "platform/FileVersion.h"
#include "platform/Paths.h"
#include "gui/AppInformationDlg.h"
#include "gui/AppInformationText.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Empty parts are kept, so blank lines count and a line's index is its place in the text: 2 is the
// program version and 3 the database version. A lone line feed does not split and would show up
// inside a line.
QStringList Lines(const QString& text)
{
    return text.split(QStringLiteral("\r\n"));
}

// The description as the user reads it, line for line (trailing blanks included).
const char* const kDescription[] = {
    "ТИП ДОКУМЕНТ:",
    "     1.) Доставка по своб. прод. (фактура) или кредитно известие по своб. прод. (фактура) (стойността е отрицателна) ",
    "     2.) Доставка по НЗОК (фактура) или кредитно известие по НЗОК (фактура) (стойността е отрицателна) ",
    "     3.) Свободна продажба (фактура)",
    "     4.) Продажба по НЗОК (фактура)",
    "     5.) Дебитно известие по своб. прод. (стойността е положителна)",
    "     6.) Дебитно известие по НЗОК (стойността е положителна)",
    "     9.) Отчет на продажбите (свободни продажби)",
    "    10.) Отчет на продажбите (НЗОК)",
    "    11.) Изписвания (по своб. прод.)",
    "    12.) Изписвания (по НЗОК)",
    "    13.) Доставка по своб. прод. (без фактура) или кредитно известие по своб. прод. (без фактура) (стойността е отрицателна) ",
    "    14.) Доставка по НЗОК (без фактура) или кредитно известие по НЗОК (без фактура) (стойността е отрицателна) ",
    "    15.) Стоиностна фактура по НЗОК",
    "",
    "НАЧИН НА ПЛАЩАНЕ:",
    "     1.) В Брой",
    "     2.) Борика",
    "     3.) Visa",
    "     4.) MasterCard",
    "     5.) С чек",
    "     6.) Платежно нареждане",
    "ТИП НА ПЛАЩАНЕ:",
    "     1.) Веднага",
    "     2.) Отложено",
    "",
    "РАЗДЕЛИТЕЛ ЗА ПОЛЕТАТА НА ЕДИН ЗАПИС: | (ASCII Код 124)",
    "",
    "СТРУКТУРА НА ФАЙЛА ЗА ДОСТАВКИТЕ:",
    "     1.) Тип документ",
    "     2.) Номер на документ (ако е фактура, тогава е номера на фактурата, иначе - номера на доставката)",
    "     3.) Дата на документ",
    "     4.) Код на доставчик (Приоритет: Булстат, Стикер, Код)",
    "     5.) Име на доставчик",
    "     6.) ДДС номер на доставчик (ако е регистриран по ДДС)",
    "     7.) Код на стока",
    "     8.) Наименование на стоката",
    "     9.) Мярка",
    "    10.) Количество",
    "    11.) Ед. цена с ДДС (за съответната мярка)",
    "    12.) Стойност с ДДС",
    "    13.) Тип на плащане",
    "    14.) Код на групата към която е стоката.(от локалната нуменклатура)",
    "",
    "СТРУКТУРА НА ФАЙЛА ЗА ПРОДАЖБИТЕ",
    "     1.) Тип документ",
    "     2.) Номер на документ (ако е фактура, тогава е номера фактурата, иначе - номера на продажбата)",
    "     3.) Дата на документ",
    "     4.) Код на клиент (Приоритет: Булстат, Баркод, ЕГН, Код)",
    "     5.) Име на клиент (Приоритет: Име на фирмата, Име на клиента)",
    "     6.) ДДС номер на клиента (ако е регистриран по ДДС)",
    "     7.) Код на стока",
    "     8.) Наименование на стоката",
    "     9.) Мярка",
    "    10.) Количество",
    "    11.) Ед. цена с ДДС (с приспадната отстъпка, при НЗОК - сумата, която плаща клиента за съответната мярка)",
    "    12.) Реимбурсация (за съответната мярка, само за тип документ № 4 и опция за експорт на реимб. суми)",
    "    13.) Стойност с ДДС (с приспадната отстъпка, при НЗОК - сумата, която плаща клиента)",
    "    14.) Реимбурсация (общо, само за тип документ № 4 и опция за експорт на реимб. суми)",
    "    15.) Начин на плащане",
    "    16.) Информация дали има издадена фактура към продажбата",
    "    17.) Код на групата към която е стоката.(от локалната нуменклатура)",
    "    18.) Забележка към продажбата",
    "",
    "ДАННИТЕ ЗА ДОСТАВКИТЕ И ПРОДАЖБИТЕ СА В ОТДЕЛНИ ФАЙЛОВЕ,",
    "  ПЪТЯТ ДО КОИТО МОЖЕ ДА СЕ ПРОМЕНИ ОТ НАСТРОЙКИ НА ПРОГРАМАТА!",
    "",
    "",
    "НАЧИН НА РАБОТА:",
    "     1.) При избрано експорт на доставки, тогава",
    "         се записват доставките с фактура и без фактура, както и",
    "         корекциите към доставки",
    "     2.) При избрано експорт на продажби, тогава се записват продажбите с фактура,",
    "         корекциите към продажби, както и изписванията (брак, мостра и протокол)",
    "",
    "ОТЧЕТ НА ПРОДАЖБИТЕ:",
    "     Само когато е избрано експорт на продажбите.",
    "     Отчетът на продажбите включва продажбите, направени за периода, без фактура.",
    "     Номерът на документа се формира от датата на документа, форматирана както следва (YYYYMMDD)",
    "",
    "",
    "Кодиране на файловете: WINDOWS ANSI",
    "",
    "ЗА КОНТАКТИ:",
    "     Експорт към Кредора",
    "     e-mail: support@example.org",
    "     web: https://example.org/export-kredora",
};

// The whole text of an unconnected program: title, versions, then the description.
QString ExpectedUnconnectedText()
{
    // Five lines come before the description: title, blank, program version, database version,
    // blank. The database version ends right after its label and space, because nothing is
    // connected to supply a number.
    QStringList lines = {QString::fromUtf8("Експорт на данни към Кредора от Медикон 2"), QString(),
                         QString::fromUtf8("Версия на програмата: 1.0.2.2"),
                         QString::fromUtf8("Версия на базата данни: "), QString()};
    for (const char* line : kDescription)
        lines.append(QString::fromUtf8(line));
    // The line ends stand between the lines only, so the expected text has none after its last
    // line.
    return lines.join(QStringLiteral("\r\n"));
}

TEST(AppInformationDlg, TextOfAnUnconnectedProgram)
{
    TDM dataModule;
    SetDM(&dataModule);
    const QString text = TfrmInformation::InformationText();
    // The text is already a copy of its own here, so the data module can be withdrawn before the
    // comparisons and before it is destroyed.
    SetDM(nullptr);
    // The expected text below holds a fixed version, while this line asks the program file itself.
    // Both must agree, so a change of the program's version also needs a change in
    // ExpectedUnconnectedText.
    EXPECT_EQ(Lines(text)[2].toStdString(), "Версия на програмата: " + GetFileVersionText(ProgramFilePath()));
    const QStringList expected = Lines(ExpectedUnconnectedText());
    const QStringList actual = Lines(text);
    // Stops at the shorter of the two lists, so a missing line cannot lead to an index past the
    // end. The number in the message counts from 1, as an editor does.
    for (qsizetype i = 0; i < std::min(expected.size(), actual.size()); ++i)
        EXPECT_EQ(actual[i].toStdString(), expected[i].toStdString()) << "line " << i + 1;
    // Tells of lines that are missing or extra beyond the part the loop compared.
    EXPECT_EQ(actual.size(), expected.size());
    EXPECT_EQ(text.toStdString(), ExpectedUnconnectedText().toStdString()) << "the whole text, line ends included";
}

// Only the database version line is checked here, as the one that depends on the connection.
TEST(AppInformationDlg, TextOfAConnectedProgram)
{
    auto database = TestDatabase::Create(false);
    // Four different numbers, so that parts in the wrong order or a part left out would change the
    // result: 2, 3, 95 and 107 must read 2.3.95.107.
    database->Execute("UPDATE COMPANY_DATA SET VER_MAJOR = 2, VER_MINOR = 3, VER_RELEASE = 95, VER_BUILD = 107;");
    TDM dataModule;
    SetDM(&dataModule);
    // An ASSERT, since without a connection the version line would be blank and the comparison
    // would say nothing about the cause.
    ASSERT_TRUE(dataModule.ConnectDatabase("127.0.0.1", database->Folder()));
    const QStringList lines = Lines(TfrmInformation::InformationText());
    // The text is fetched while connected and the attachment closed right after. The data module
    // is also declared after the scratch database, so it is destroyed before that database is
    // dropped.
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
    // The handler fills these while the window is open; they are checked after ShowInfo has
    // returned.
    bool readOnly = false;
    QColor focusColor;
    QString shown;
    // Must be set up before ShowInfo, which returns only when the window has been closed; nothing
    // after that call could press the key.
    WhenModalActive([&](QWidget*) {
        QPlainTextEdit* text = window.mAppInfo();
        readOnly = text->isReadOnly();
        shown = text->toPlainText();
        // Taken while the window is active, so this is the colour the user sees when reading.
        focusColor = text->palette().color(QPalette::Base);
        // The letters go to the text itself; the last check of the test compares its content with
        // what was shown before them.
        QTest::keyClicks(text, "xyz");
        text->selectAll();
        // Only the lengths are compared, because selectedText puts a paragraph separator where
        // toPlainText has a line feed. Each is one character, so the sizes still match.
        EXPECT_EQ(text->textCursor().selectedText().size(), shown.size()) << "the text can be selected";
        // Sent to the text and not to the window, so the key must also work while the text has the
        // focus.
        QTest::keyClick(text, Qt::Key_Escape);
    });
    window.ShowInfo();
    SetDM(nullptr);
    // QDialog's own answer to Esc is 0 (Rejected), so 1 shows that the window closes with an
    // accepting result.
    EXPECT_EQ(window.result(), 1);
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(focusColor, clInfoBk);
    // toPlainText separates lines with a single line feed, so the expected text is brought to that
    // form first.
    EXPECT_EQ(shown.toStdString(), ExpectedUnconnectedText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toStdString());
    EXPECT_EQ(window.mAppInfo()->toPlainText(), shown) << "typing changes nothing";
}

} // namespace
