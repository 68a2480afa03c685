// The status bar over real widgets (offscreen): drawing, auto-fit, the shared timer, lock
// panels in both modes, hints and clicks.
#include "components/ZelKb.h"
#include "components/ZelKbLockKeys.h"
#include "components/ZelKbXkb.h"
#include "components/ZelStatusBar.h"
#include "components/ZelStatusBarKeyHook.h"
#include "XDisplayLocks.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const QColor SkyBlue(clSkyBlue);
// Auto-fitted widths in DejaVu Sans without hinting (see DejaVuSans below): "No. на запис:" at
// 12 and 24 pixels, "Брой записи:" at 12 pixels.
constexpr int kFitted12 = 89;
constexpr int kFitted24 = 171;
constexpr int kLoadedFitted12 = 89;
// A glyph 16 pixels wide and "abc" at 12 pixels.
constexpr int kGlyphAndText12 = 44;

// Gives each test a fresh bar, 640 by 22 pixels and not yet shown, and replaces the keyboard's
// lock states by settable ones. Tests add panels, call Show when they need rectangles or pixels,
// and then compare grabbed images or paint counters.
class StatusBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the bar exists, so that lock panels read the test's states from the beginning
        // and not those of the real keyboard.
        ZelKbSetLockKeySource(&Locks);
        Bar = std::make_unique<TZelStatusBar>();
        Bar->resize(640, 22);
    }
    void TearDown() override
    {
        // The bar goes first, while its lock panels still have their source; then the source is
        // withdrawn, before Locks itself is destroyed.
        Bar.reset();
        ZelKbSetLockKeySource(nullptr);
    }

    // Shows the bar and lets every pending paint happen, so that counts taken afterwards see
    // only the drawing caused by the test.
    void Show()
    {
        Bar->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Bar.get()));
        QApplication::processEvents();
        Bar->ProcessPendingPaints();
    }

    // The bar as the screen shows it.
    QImage Screen() { return Bar->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Counts exact matches, which suits plain fills. The right and bottom of a QRect are its last
    // pixels, so both loops include them.
    static int CountColour(const QImage& image, const QRect& area, const QColor& colour)
    {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += QColor(image.pixel(x, y)) == colour;
        return count;
    }

    // Pixels of text drawn in a colour: antialiased glyphs reach it only near their cores.
    static int CountNear(const QImage& image, const QRect& area, const QColor& colour)
    {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                QColor pixel(image.pixel(x, y));
                // The three channel differences are added up. Against pure red, the pixel (200,
                // 20, 10) differs by 55 + 20 + 10 = 85 and counts, while white differs by 510 and
                // does not.
                count += std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                        + std::abs(pixel.blue() - colour.blue()) < 90;
            }
        return count;
    }

    // Sets the width before the type, because lock types switch AutoFit on, and a shown bar then
    // ignores width assignments. The returned reference stays usable while further panels are
    // added, which the tests rely on.
    TZelStatusPanel& AddPanel(TZelStatusPanelType type, int width, const QString& text = QString())
    {
        TZelStatusPanel& panel = Bar->Panels().Add();
        panel.SetWidth(width);
        panel.SetPanelType(type);
        // An empty text is not assigned, so the text that a type brings along, such as " CAPS ",
        // is kept.
        if (!text.isEmpty())
            panel.SetText(text);
        return panel;
    }

    // Declared before Bar and so destroyed after it, since the bar's panels read their states from
    // here.
    TZelSettableLockKeys Locks;
    std::unique_ptr<TZelStatusBar> Bar;
};

TEST_F(StatusBarTest, PartsLieLeftToRightAndTheLastReachesTheSizeGrip)
{
    AddPanel(sptNormal, 100);
    AddPanel(sptNormal, 50);
    AddPanel(sptNormal, 70);
    EXPECT_TRUE(Bar->GetPanelRect(0).isEmpty()) << "no rectangle before the bar has its window";
    Show();
    QRect first = Bar->GetPanelRect(0);
    QRect second = Bar->GetPanelRect(1);
    QRect last = Bar->GetPanelRect(2);
    EXPECT_EQ(first.left(), 0);
    EXPECT_EQ(second.left(), 100);
    EXPECT_EQ(last.left(), 150);
    EXPECT_LT(first.right(), second.left());
    // The last part ignores its own width: 150 + 70 would end at pixel 219, but it runs on to 640
    // - 1 - 16 = 623, where the grip begins.
    EXPECT_EQ(last.right(), Bar->width() - 1 - 16);
    EXPECT_EQ(Bar->PanelAt(second.center()), 1);
    Bar->SetSizeGrip(false);
    EXPECT_EQ(Bar->GetPanelRect(2).right(), Bar->width() - 1);
}

struct GaugeCase {
    // May lie outside 0 to 100: 150 fills the whole width as 100 does, and -5 fills nothing.
    int Position;
    int FilledPixels;  // of the 216 pixels inside a panel 220 wide
};

// Joins the bar fixture with the case parameter, so SetUp and TearDown run around each position.
class GaugeDrawing : public StatusBarTest, public ::testing::WithParamInterface<GaugeCase> {};

TEST_P(GaugeDrawing, FillsItsShareInTheGaugeColour)
{
    TZelStatusPanel& gauge = AddPanel(sptGauge, 220);
    gauge.GaugeAttrs().SetColor(SkyBlue);
    // Keeps the gauge from being the last part, which would stretch it beyond its 220 pixels.
    AddPanel(sptNormal, 80, QStringLiteral("x"));
    Show();
    gauge.GaugeAttrs().SetPosition(GetParam().Position);
    Bar->ProcessPendingPaints();

    // Takes one pixel of border off on each side. The rectangle is 218 wide, 2 less than the
    // panel's 220, which leaves 216 inside.
    QRect inner = Bar->GetPanelRect(0).adjusted(1, 1, -1, -1);
    ASSERT_EQ(inner.width(), 216);
    QImage screen = Screen();
    // The first row of the panel carries no text: only fill.
    QRect row(inner.left(), inner.top(), inner.width(), 1);
    EXPECT_EQ(CountColour(screen, row, SkyBlue), GetParam().FilledPixels);
    // Together the two counts cover the whole row, so no third colour can hide in it: for position
    // 42 they are 91 and 125.
    EXPECT_EQ(CountColour(screen, row, Bar->Color()), 216 - GetParam().FilledPixels);
}

// 42 % of 216 pixels is 90.72: the share is rounded to the nearest pixel; 1 % is 2.16 and
// 99 % 213.84.
INSTANTIATE_TEST_SUITE_P(Positions, GaugeDrawing,
    ::testing::Values(GaugeCase{0, 0}, GaugeCase{1, 2}, GaugeCase{42, 91}, GaugeCase{99, 214},
        GaugeCase{100, 216}, GaugeCase{150, 216}, GaugeCase{-5, 0}));

TEST_F(StatusBarTest, GaugeTextIsThePercentageUnlessTheTextIsSet)
{
    TZelStatusPanel& gauge = AddPanel(sptGauge, 220);
    gauge.GaugeAttrs().SetColor(SkyBlue);
    Show();
    QRect inner = Bar->GetPanelRect(0).adjusted(1, 1, -1, -1);

    gauge.GaugeAttrs().SetPosition(42);
    QImage percentage = Screen().copy(inner);
    // The same characters set by hand must give the same picture pixel for pixel; this tests the
    // drawn percentage without reading text from an image.
    gauge.SetText(QStringLiteral("42%"));
    EXPECT_EQ(Screen().copy(inner), percentage) << "an empty Text shows Position followed by %";
    gauge.SetText(QStringLiteral("Готово"));
    EXPECT_NE(Screen().copy(inner), percentage);
}

TEST_F(StatusBarTest, GaugeTextTakesTextColourOverTheFillAndFontColourOverTheRest)
{
    TZelStatusPanel& gauge = AddPanel(sptGauge, 220);
    gauge.GaugeAttrs().SetColor(SkyBlue);
    gauge.GaugeAttrs().SetTextColor(QColor(Qt::red));
    Show();
    QRect inner = Bar->GetPanelRect(0).adjusted(1, 1, -1, -1);

    // At 100 the fill lies under the entire text, at 0 under none of it, so each picture shows one
    // of the two text colours alone.
    gauge.GaugeAttrs().SetPosition(100);
    QImage full = Screen();
    EXPECT_GT(CountNear(full, inner, Qt::red), 0);

    gauge.GaugeAttrs().SetPosition(0);
    QImage empty = Screen();
    EXPECT_EQ(CountNear(empty, inner, Qt::red), 0);
    EXPECT_GT(CountNear(empty, inner, Bar->FontColor()), 0);
}

TEST_F(StatusBarTest, SettingTheSameValueAgainDrawsNothing)
{
    TZelStatusPanel& gauge = AddPanel(sptGauge, 220);
    TZelStatusPanel& label = AddPanel(sptNormal, 80);
    Show();

    gauge.GaugeAttrs().SetPosition(42);
    label.SetText(QStringLiteral("17"));
    // Taken after the first assignments, whose drawing is legitimate; from here on equal values
    // must leave both counters alone.
    quint64 gaugePaints = gauge.PaintCount();
    quint64 labelPaints = label.PaintCount();

    gauge.GaugeAttrs().SetPosition(42);
    label.SetText(QStringLiteral("17"));
    gauge.GaugeAttrs().SetColor(gauge.GaugeAttrs().Color());
    label.SetAlignment(label.Alignment());
    EXPECT_EQ(gauge.PaintCount(), gaugePaints);
    EXPECT_EQ(label.PaintCount(), labelPaints);

    // The counters are read right after the assignments, without running the event loop, and the
    // neighbour's change must not add to either of them.
    gauge.GaugeAttrs().SetPosition(43);
    label.SetText(QStringLiteral("18"));
    EXPECT_EQ(gauge.PaintCount(), gaugePaints + 1) << "a change draws only its own panel, once";
    EXPECT_EQ(label.PaintCount(), labelPaints + 1);
}

// DejaVu Sans (fonts-dejavu-core) at a pixel size without hinting: its advances are the same
// on every machine, so that the widths below are figures, not the formula again.
QFont DejaVuSans(int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

TEST_F(StatusBarTest, AutoFitPanelsTakeTheirTextWidthAndRefitOnFontChange)
{
    Bar->setFont(DejaVuSans(12));
    // Qt silently substitutes another family when a font is missing. QFontInfo names the font
    // really in use, so a missing font stops the test here and not at a puzzling width.
    ASSERT_EQ(QFontInfo(Bar->font()).family(), QStringLiteral("DejaVu Sans")) << "needs fonts-dejavu-core";
    TZelStatusPanel& label = AddPanel(sptNormal, 78, QStringLiteral("No. на запис:"));
    label.SetAutoFit(true);
    TZelStatusPanel& fixed = AddPanel(sptNormal, 80, QStringLiteral("12345"));
    EXPECT_EQ(label.Width(), 78) << "no window yet: the designed width stays";

    // The text's advance in that font and 6 pixels.
    Show();
    // 89 is the advance of 83 pixels plus 6. At 24 pixels the advance is 165, which gives 171: the
    // 6 do not grow with the font.
    EXPECT_EQ(label.Width(), kFitted12);
    EXPECT_EQ(fixed.Width(), 80);

    label.SetWidth(200);
    EXPECT_EQ(label.Width(), kFitted12) << "Width assignments are ignored while AutoFit is on";

    label.SetBorderWidth(3);
    // The border width is added once, not for both sides: 89 + 3 = 92.
    EXPECT_EQ(label.Width(), kFitted12 + 3);

    Bar->setFont(DejaVuSans(24));
    // The new font refits the panel at once and keeps the border's share, 171 + 3 = 174, while the
    // panel without AutoFit stays at 80.
    EXPECT_EQ(label.Width(), kFitted24 + 3);
    EXPECT_EQ(fixed.Width(), 80);
}

TEST_F(StatusBarTest, WidthReadWhileLoadingIsReplacedOnceTheBarHasItsWindow)
{
    Bar->setFont(DejaVuSans(12));
    // Stands for reading a stored bar: the properties arrive one by one between BeginLoading and
    // Loaded.
    Bar->BeginLoading();
    TZelStatusPanel& label = AddPanel(sptNormal, 10, QStringLiteral("Брой записи:"));
    label.SetAutoFit(true);
    // AutoFit is already on, yet this width is accepted, unlike the assignment to a shown bar in
    // the test above. It holds until the bar has a window and the text can be fitted.
    label.SetWidth(78);
    Bar->Loaded();
    EXPECT_EQ(label.Width(), 78);
    Show();
    EXPECT_EQ(label.Width(), kLoadedFitted12);
}

TEST_F(StatusBarTest, GlyphPanelFitsGlyphAndText)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::green);
    image.setPixel(0, 15, qRgb(255, 255, 255));  // the bottom-left pixel names the transparent colour
    QPixmap glyph = QPixmap::fromImage(image);
    Bar->setFont(DejaVuSans(12));
    TZelStatusPanel& panel = AddPanel(sptGlyph, 10);
    panel.SetGlyph(glyph);
    Show();
    // Without text the panel is the glyph plus 4 pixels, 20 in total.
    EXPECT_EQ(panel.Width(), 16 + 4);
    panel.SetText(QStringLiteral("abc"));
    // 44 is 16 for the glyph, 22 for the text and 6 extra, so the 4 pixels of the bare glyph are
    // not added on top.
    EXPECT_EQ(panel.Width(), kGlyphAndText12) << "the glyph, the text's advance and 6 pixels";
    EXPECT_GT(CountColour(Screen(), Bar->GetPanelRect(0), Qt::green), 0);
}

TEST_F(StatusBarTest, OneTimerPerBarWithTheIntervalOfItsFastestPanel)
{
    TZelStatusPanel& date = AddPanel(sptDate, 80);
    // The timer exists as soon as a timed panel does; the bar need not be shown. A date alone asks
    // for a tick once a minute.
    ASSERT_NE(Bar->Panels().Timer(), nullptr);
    EXPECT_EQ(Bar->Panels().Timer()->interval(), 60000);
    EXPECT_FALSE(date.Text().isEmpty()) << "a clock formats its text at once";

    TZelStatusPanel& time = AddPanel(sptTime, 80);
    EXPECT_EQ(Bar->Panels().Timer()->interval(), 1000);

    TZelStatusPanel& busy = AddPanel(sptNormal, 100);
    // The style is set before the type, so the panel is already a busy gauge when it becomes a
    // gauge at all.
    busy.GaugeAttrs().SetStyle(gsIndeterminate);
    busy.SetPanelType(sptGauge);
    EXPECT_FALSE(busy.Enabled()) << "a busy gauge waits until the application enables it";
    // The date and the time; the disabled gauge is not among the timed panels and so does not
    // speed up the timer.
    EXPECT_EQ(Bar->Panels().TimedPanels().size(), 2);

    busy.SetEnabled(true);
    // The timer takes the smallest interval among its panels: 50 out of 60000, 1000 and 50
    // milliseconds.
    EXPECT_EQ(Bar->Panels().Timer()->interval(), 50);
    EXPECT_TRUE(Bar->Panels().Timer()->isActive());

    busy.SetEnabled(false);
    // Without the gauge the time panel is the fastest again, so the interval has to be worked out
    // anew on removal too.
    EXPECT_EQ(Bar->Panels().Timer()->interval(), 1000);

    Bar->Panels().Delete(time.Index());
    EXPECT_EQ(Bar->Panels().Timer()->interval(), 60000);
    Bar->Panels().Delete(date.Index());
    // The busy gauge is still on the bar, but as a disabled panel it does not keep the timer
    // alive.
    EXPECT_EQ(Bar->Panels().Timer(), nullptr) << "removing the last timed panel frees the timer";
}

TEST_F(StatusBarTest, DatePanelRepaintsOnlyWhenTheDateChanges)
{
    TZelStatusPanel& date = AddPanel(sptDate, 80);
    date.SetDateFormat(QStringLiteral("dd.MM.yyyy"));
    Show();
    EXPECT_EQ(date.Text(), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    quint64 paints = date.PaintCount();
    // Ticks by hand, which spares the test the real interval of a minute. The formatted date is
    // unchanged, so nothing may be drawn.
    Bar->Panels().TimerTick();
    EXPECT_EQ(date.PaintCount(), paints);
}

TEST_F(StatusBarTest, BusyGaugeStepsOnEveryTickAndResetsWhenDisabled)
{
    TZelStatusPanel& busy = AddPanel(sptGauge, 120);
    // Keeps the gauge from being the last part, so its width stays that of its own panel.
    busy.GaugeAttrs().SetStyle(gsIndeterminate2);
    AddPanel(sptNormal, 50);
    Show();
    busy.SetEnabled(true);
    int offset = busy.GaugeOffset();
    Bar->Panels().TimerTick();
    EXPECT_EQ(busy.GaugeOffset(), offset + busy.GaugeStep());

    // The strip slides out at the right and turns back.
    for (int i = 0; i < 200 && busy.GaugeStep() > 0; ++i)
        Bar->Panels().TimerTick();
    // The loop above gives up after 200 ticks, so a strip that did not turn fails here and does
    // not hang the test. After the turn the step has the size of Speed with a negative sign.
    EXPECT_EQ(busy.GaugeStep(), -busy.GaugeAttrs().Speed());

    busy.GaugeAttrs().SetSpeed(7);
    EXPECT_EQ(busy.GaugeStep(), -7) << "a new Speed keeps the direction";
    busy.GaugeAttrs().SetSpeed(0);
    // A speed of 0 would stop the strip; it is refused, and the previous 7 stays.
    EXPECT_EQ(busy.GaugeAttrs().Speed(), 7);

    busy.SetEnabled(false);
    EXPECT_EQ(busy.GaugeOffset(), 0);
    // Disabling restarts the movement: the strip is back at 0 and runs to the right again, at the
    // speed set meanwhile.
    EXPECT_EQ(busy.GaugeStep(), 7);
    EXPECT_EQ(Bar->Panels().Timer(), nullptr);
}

TEST_F(StatusBarTest, DisablingTheBarDropsTheRegistrationsOfItsPanels)
{
    TZelStatusPanel& time = AddPanel(sptTime, 80);
    TZelStatusPanel& caps = AddPanel(sptCapsLock, 50);
    // The panels lose their timer and key hook entries together with the bar's enabled state, and
    // get them back when the bar is enabled, with no call on the panels themselves.
    Bar->setEnabled(false);
    EXPECT_FALSE(time.Enabled());
    EXPECT_EQ(Bar->Panels().Timer(), nullptr);
    EXPECT_FALSE(TZelKeyboardHook::Contains(&caps));
    Bar->setEnabled(true);
    EXPECT_NE(Bar->Panels().Timer(), nullptr);
    EXPECT_TRUE(TZelKeyboardHook::Contains(&caps));
}

TEST_F(StatusBarTest, LockPanelsFollowTheLockKeysInHookMode)
{
    // The keys go to this separate widget and not to the bar, so the bar can notice them only
    // through the application-wide hook.
    QWidget focus;
    TZelStatusPanel& caps = AddPanel(sptCapsLock, 50);
    TZelStatusPanel& num = AddPanel(sptNumLock, 50);
    EXPECT_EQ(caps.Text(), QStringLiteral(" CAPS "));
    EXPECT_EQ(num.Text(), QStringLiteral(" NUM "));
    // Texts and AutoFit come with the lock types; the test has set neither.
    EXPECT_TRUE(caps.AutoFit());
    EXPECT_TRUE(TZelKeyboardHook::Installed());
    EXPECT_EQ(Bar->KeyPanels().size(), 2);
    Show();
    QRect capsRect = Bar->GetPanelRect(caps.Index());
    EXPECT_EQ(CountNear(Screen(), capsRect.adjusted(1, 1, -1, -1), Bar->FontColor()), 0) << "off: grey text";

    quint64 capsPaints = caps.PaintCount();
    quint64 numPaints = num.PaintCount();
    // A simulated key press does not change this source, so the state is switched by hand first;
    // the press then makes the panel read it again.
    Locks.SetLockOn(VK_CAPITAL, true);
    QTest::keyPress(&focus, Qt::Key_CapsLock);
    EXPECT_EQ(caps.PaintCount(), capsPaints + 1);
    EXPECT_EQ(num.PaintCount(), numPaints) << "only the panels of the pressed key";
    EXPECT_GT(CountNear(Screen(), capsRect.adjusted(1, 1, -1, -1), Bar->FontColor()), 0);

    // Two forms of a held key: a second press without a release, and an event marked as
    // auto-repeat. Neither may draw again.
    QTest::keyPress(&focus, Qt::Key_CapsLock, Qt::NoModifier, -1);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&focus, &repeat);
    EXPECT_EQ(caps.PaintCount(), capsPaints + 1) << "a held key does not repaint again";

    QTest::keyRelease(&focus, Qt::Key_CapsLock);
    QTest::keyPress(&focus, Qt::Key_CapsLock);
    // The release ends the hold without drawing, and the next press draws once, which makes two in
    // total since the start.
    EXPECT_EQ(caps.PaintCount(), capsPaints + 2);
    QTest::keyRelease(&focus, Qt::Key_CapsLock);
}

TEST_F(StatusBarTest, LeavingTheApplicationRepaintsTheLockPanels)
{
    QWidget focus;
    TZelStatusPanel& caps = AddPanel(sptCapsLock, 50);
    TZelStatusPanel& scroll = AddPanel(sptScrollLock, 50);
    Show();
    quint64 capsPaints = caps.PaintCount();

    // Called directly, in place of a real switch to another application, where lock keys could
    // change without this program receiving the events.
    Bar->ApplicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(TZelKeyboardHook::RefreshFlag());
    // The repaint was posted, so it happens when the event loop runs and not inside the call
    // above.
    QApplication::processEvents();
    EXPECT_EQ(caps.PaintCount(), capsPaints + 1) << "RefreshLocks posted to the bar";

    quint64 scrollPaints = scroll.PaintCount();
    // A is no lock key, yet it triggers the redraw because the flag is set. The click sends a
    // press and a release, but the first of them clears the flag, hence one paint and not two.
    QTest::keyClick(&focus, Qt::Key_A);
    EXPECT_FALSE(TZelKeyboardHook::RefreshFlag());
    EXPECT_EQ(scroll.PaintCount(), scrollPaints + 1) << "the next key event redraws every lock panel";
}

TEST_F(StatusBarTest, LockPanelsFollowTheMonitorLibrary)
{
    QWidget focus;
    TZelStatusPanel& caps = AddPanel(sptCapsLock, 50);
    TZelStatusPanel& scroll = AddPanel(sptScrollLock, 50);
    Show();
    Bar->SetUseMonitorDLL(true);
    ASSERT_TRUE(Bar->UseMonitorDLL()) << "libZelKbMon.so beside the program";
    EXPECT_TRUE(ZelKbIsLoaded());
    // Each of the two lock panels counts as a user of the library.
    EXPECT_EQ(Bar->MonitorUsers(), 2);
    EXPECT_NE(Bar->MonitorMessage(), 0u);
    // The two modes exclude each other: on the change the panels leave the hook, which is removed
    // with its last panel, so no key is handled twice.
    EXPECT_TRUE(Bar->KeyPanels().isEmpty());
    EXPECT_FALSE(TZelKeyboardHook::Installed());

    // Lets messages from the start of the monitor arrive first, so that they cannot be taken for
    // the answer to the key press below.
    QApplication::processEvents();
    int before = caps.LockState();
    // Neither 0 nor 1, so the checks below pass only if a message has really set the state, even
    // when the new state equals the old one.
    caps.SetLockState(7);  // replaced by the state the message carries
    quint64 scrollPaints = scroll.PaintCount();
    QTest::keyPress(&focus, Qt::Key_CapsLock);
    QTest::keyRelease(&focus, Qt::Key_CapsLock);
    QApplication::processEvents();
    if (QGuiApplication::platformName() == QLatin1String("xcb"))  // the display's real state
        EXPECT_EQ(caps.LockState(), ZelKbXkbLockOn(VK_CAPITAL) ? 1 : 0);
    else  // no display state: the library's own toggle
        EXPECT_EQ(caps.LockState(), 1 - before);
    // The message names one key, so the panel of the other lock is not drawn.
    EXPECT_EQ(scroll.PaintCount(), scrollPaints);

    // Delivers the monitor's message by hand: the first parameter is the key, the second its
    // state. The panel takes over the state and draws its text in the normal font colour.
    Bar->HandleWindowMessage(Bar->MonitorMessage(), VK_SCROLL, 1);
    EXPECT_EQ(scroll.LockState(), 1);
    EXPECT_GT(CountNear(Screen(), Bar->GetPanelRect(scroll.Index()).adjusted(1, 1, -1, -1), Bar->FontColor()), 0);
    Bar->HandleWindowMessage(Bar->MonitorMessage() + 1, VK_SCROLL, 0);
    EXPECT_EQ(scroll.LockState(), 1) << "other messages are not the monitor's";

    // Switching back releases both users, and the panels return to the hook, so they go on
    // following the keys.
    Bar->SetUseMonitorDLL(false);
    EXPECT_EQ(Bar->MonitorUsers(), 0);
    EXPECT_FALSE(ZelKbIsLoaded()) << "the last user unloads the library";
    EXPECT_TRUE(TZelKeyboardHook::Contains(&caps));
}

TEST(LockKeySource, ReadsTheLockIndicatorsOfTheX11Display)
{
    SKIP_UNLESS_ON_AN_X_DISPLAY();
    const DisplayLocks display;
    ASSERT_TRUE(display.Usable());
    // Each lock on while the other is off, so that neither can be read for the other.
    for (const bool numOn : {true, false}) {
        SCOPED_TRACE(numOn ? "Num Lock on, Caps Lock off" : "Num Lock off, Caps Lock on");
        // The first argument is Caps Lock, the second Num Lock. With numOn true this sets Caps off
        // and Num on, and the second round swaps them.
        ASSERT_TRUE(display.Set(!numOn, numOn));
        bool ok = false;
        EXPECT_EQ(ZelKbXkbLockOn(VK_NUMLOCK, &ok), numOn);
        EXPECT_TRUE(ok);
        // Cleared again, so that the next check shows this call's own success and not that of the
        // call before.
        ok = false;
        EXPECT_EQ(ZelKbXkbLockOn(VK_CAPITAL, &ok), !numOn);
        EXPECT_TRUE(ok);
    }
    // The lock state belongs to the display and outlives the test, so both locks are switched off
    // at the end.
    ASSERT_TRUE(display.Set(false, false));
}

TEST_F(StatusBarTest, MissingMonitorLibraryFallsBackToHookMode)
{
    // The library name holds for the whole process, so it is remembered here and put back at the
    // end for the tests that need the real library.
    QString libraryName = ZelKbLibraryFileName();
    ZelKbSetLibraryFileName(QStringLiteral("libZelKbMonMissing.so"));
    TZelStatusPanel& caps = AddPanel(sptCapsLock, 50);
    Show();
    Bar->SetUseMonitorDLL(true);
    // The property reads back what was achieved: the library could not be loaded, so it is false,
    // and the panel stays with the hook and still reacts to its key.
    EXPECT_FALSE(Bar->UseMonitorDLL());
    EXPECT_TRUE(TZelKeyboardHook::Contains(&caps));

    QWidget focus;
    quint64 paints = caps.PaintCount();
    QTest::keyPress(&focus, Qt::Key_CapsLock);
    QTest::keyRelease(&focus, Qt::Key_CapsLock);
    EXPECT_EQ(caps.PaintCount(), paints + 1);
    // Reached even after a failed check, since the checks above are EXPECT and do not leave the
    // function.
    ZelKbSetLibraryFileName(libraryName);
}

TEST_F(StatusBarTest, MonitorModeWithoutLockPanelsReadsFalse)
{
    AddPanel(sptNormal, 50);
    Bar->SetUseMonitorDLL(true);
    // The bar has no lock panel that could use the library, so the request has no effect.
    EXPECT_FALSE(Bar->UseMonitorDLL());
}

TEST_F(StatusBarTest, HintsPerPanelAndTheBarHintBetweenThem)
{
    TZelStatusPanel& first = AddPanel(sptNormal, 100, QStringLiteral("a"));
    first.SetHint(QStringLiteral("Първи"));
    AddPanel(sptNormal, 100, QStringLiteral("b"));
    TZelStatusPanel& path = AddPanel(sptEllipsisPath, 60, QStringLiteral("/srv/pharmacy/data/Medikon2.gdb"));
    AddPanel(sptNormal, 50);
    Bar->setToolTip(QStringLiteral("Лента"));
    Show();
    // The path type sets this hint by itself, the test does not.
    EXPECT_EQ(path.Hint(), QStringLiteral("..."));

    // Receives the area for which the returned hint holds.
    QRect cursor;
    EXPECT_EQ(Bar->HintAt(Bar->GetPanelRect(0).center(), &cursor), QStringLiteral("Първи"));
    EXPECT_EQ(cursor, Bar->GetPanelRect(0));

    EXPECT_EQ(Bar->HintAt(Bar->GetPanelRect(2).center(), &cursor), path.Text()) << "\"...\" stands for the full text";

    EXPECT_EQ(Bar->HintAt(Bar->GetPanelRect(1).center(), &cursor), QStringLiteral("Лента"));
    // Panel 1 has no hint of its own, so the bar's hint applies there. Its area fills the gap
    // between the neighbours that have one, from just after panel 0 to just before panel 2.
    EXPECT_EQ(cursor.left(), Bar->GetPanelRect(0).right() + 1);
    EXPECT_EQ(cursor.right(), Bar->GetPanelRect(2).left() - 1);

    first.OnHintText = [&](TZelStatusBar* bar, TZelStatusPanel* panel, QString& hint) {
        EXPECT_EQ(bar, Bar.get());
        EXPECT_EQ(panel, &first);
        // The handler gets the panel's hint by reference and may change it: "Първи" comes in and
        // "Първи!" goes out. The null pointer in the call below shows that the area is optional.
        hint += QStringLiteral("!");
    };
    EXPECT_EQ(Bar->HintAt(Bar->GetPanelRect(0).center(), nullptr), QStringLiteral("Първи!"));
}

TEST_F(StatusBarTest, ClickFiresThePanelUnderTheCursorThenTheBar)
{
    AddPanel(sptNormal, 100);
    TZelStatusPanel& second = AddPanel(sptNormal, 100);
    Show();
    QStringList calls;
    second.OnClick = [&](TZelStatusPanel* sender) {
        EXPECT_EQ(sender, &second);
        calls << QStringLiteral("panel");
    };
    (*Bar).Panels()[0].OnClick = [&](TZelStatusPanel*) { calls << QStringLiteral("other panel"); };
    Bar->OnClick = [&](TZelStatusBar*) { calls << QStringLiteral("bar"); };
    QTest::mouseClick(Bar.get(), Qt::LeftButton, Qt::NoModifier, Bar->GetPanelRect(1).center());
    // The exact list proves three things at once: the panel comes before the bar, each fires once,
    // and the other panel stays silent.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("panel"), QStringLiteral("bar")}));
}

TEST_F(StatusBarTest, DisabledPanelShowsOnlyTheFill)
{
    TZelStatusPanel& panel = AddPanel(sptNormal, 100, QStringLiteral("WWWWWW"));
    Show();
    QRect inner = Bar->GetPanelRect(0).adjusted(1, 1, -1, -1);
    // Shows first that the text is visible at all, so that its absence after disabling means
    // something.
    EXPECT_GT(CountNear(Screen(), inner, Bar->FontColor()), 0);
    panel.SetEnabled(false);
    // Every pixel inside the border has the bar's colour, so not even a grey text is left.
    EXPECT_EQ(CountColour(Screen(), inner, Bar->Color()), inner.width() * inner.height());
}

TEST_F(StatusBarTest, OwnerDrawPanelsUseTheirHandlerOrShowTheirText)
{
    TZelStatusPanel& plain = AddPanel(sptOwnerDraw, 100, QStringLiteral("WWWWWW"));
    TZelStatusPanel& drawn = AddPanel(sptOwnerDraw, 100);
    QRect handed;
    drawn.OnDrawPanel = [&](TZelStatusBar* bar, TZelStatusPanel*, const QRect& rect) {
        handed = rect;
        // The handler draws through the bar's canvas and in the bar's coordinates; the rectangle
        // it is given equals that of GetPanelRect.
        bar->Canvas()->fillRect(rect.adjusted(1, 1, -1, -1), Qt::magenta);
    };
    Show();
    QImage screen = Screen();
    EXPECT_GT(CountNear(screen, Bar->GetPanelRect(plain.Index()).adjusted(1, 1, -1, -1), Bar->FontColor()), 0);
    EXPECT_EQ(handed, Bar->GetPanelRect(drawn.Index()));
    EXPECT_GT(CountColour(screen, handed, Qt::magenta), 0);
}

TEST_F(StatusBarTest, RepaintPanelOutsideThePanelsRaisesTheListIndexError)
{
    AddPanel(sptNormal, 100);
    Show();
    try {
        // With a single panel the index 1 is the first one past the end, and the message names the
        // index asked for.
        Bar->RepaintPanel(1);
        FAIL() << "no error";
    } catch (const EListError& error) {
        EXPECT_STREQ(error.what(), "List index out of bounds (1)");
    }
    EXPECT_THROW(Bar->RepaintPanel(-1), EListError);
    EXPECT_NO_THROW(Bar->RepaintPanel(0));
}

TEST_F(StatusBarTest, AssigningPanelsCopiesThemAndVersionIsFixed)
{
    TZelStatusPanel& gauge = AddPanel(sptGauge, 220);
    gauge.GaugeAttrs().SetPosition(30);
    AddPanel(sptNormal, 78, QStringLiteral("Брой записи:")).SetAutoFit(true);
    TZelStatusBar copy;
    copy.SetPanels(Bar->Panels());
    ASSERT_EQ(copy.Panels().Count(), 2);
    EXPECT_EQ(copy.Panels()[0].PanelType(), sptGauge);
    EXPECT_EQ(copy.Panels()[0].GaugeAttrs().Position(), 30);
    // The test sets no alignment; centring comes with the gauge type and is there after the copy
    // as well.
    EXPECT_EQ(copy.Panels()[0].Alignment(), taCenter);
    EXPECT_EQ(copy.Panels()[1].Text(), QStringLiteral("Брой записи:"));
    EXPECT_EQ(copy.Panels()[1].DisplayName(), QStringLiteral("Брой записи:"));
    // A panel without text is named after its type, one with text after the text.
    EXPECT_EQ(copy.Panels()[0].DisplayName(), QStringLiteral("sptGauge"));
    EXPECT_EQ(copy.Version(), QStringLiteral("TZelStatusBar v1.24"));
}

// The size grip never covers text: the last part's text ends where the grip begins, also when the
// part is drawn again on its own.
TEST_F(StatusBarTest, TheSizeGripCoversNoTextOfTheLastPart)
{
    AddPanel(sptNormal, 300, QStringLiteral("x"));
    TZelStatusPanel& last = AddPanel(sptNormal, 120, QStringLiteral("Няма записи!"));
    // Pushes the text to the right end, where it would run under the grip if the part did not stop
    // in time.
    last.SetAlignment(taRightJustify);
    Show();
    // The grip's 16 columns, 624 to 639 in a bar 640 wide, without two rows at the top and bottom,
    // so that border pixels are not counted as text.
    const QRect underGrip(Bar->width() - 16, 2, 16, Bar->height() - 4);
    const QRect beforeGrip(Bar->GetPanelRect(1).left(), 2, Bar->width() - 16 - Bar->GetPanelRect(1).left(), Bar->height() - 4);
    EXPECT_EQ(CountNear(Screen(), underGrip, Bar->FontColor()), 0);
    // The text must really be there to the left of the grip; otherwise the zero above would also
    // hold for an empty bar.
    EXPECT_GT(CountNear(Screen(), beforeGrip, Bar->FontColor()), 0);

    last.SetText(QStringLiteral("Брой записи: 12345"));
    Bar->ProcessPendingPaints();
    EXPECT_EQ(CountNear(Screen(), underGrip, Bar->FontColor()), 0) << "a part drawn on its own";

    // without the grip the text reaches the right end
    Bar->SetSizeGrip(false);
    Bar->ProcessPendingPaints();
    EXPECT_GT(CountNear(Screen(), underGrip, Bar->FontColor()), 0);
}

TEST_F(StatusBarTest, FreeingTheBarReleasesEveryRegistration)
{
    AddPanel(sptCapsLock, 50);
    AddPanel(sptTime, 80);
    // The count covers the bars of the whole process, so the test compares with the value before
    // and not with zero.
    int registrations = TZelStatusPanels::TimerRegistrations();
    // Frees the bar while its panels are still registered. TearDown resets the pointer again,
    // which does nothing on an empty one.
    Bar.reset();
    EXPECT_FALSE(TZelKeyboardHook::Installed());
    EXPECT_EQ(TZelStatusPanels::TimerRegistrations(), registrations - 1);
}

} // namespace
