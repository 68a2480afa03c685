// The form placement store on real top-level widgets (offscreen) and registry files in a
// temporary folder.
#include "components/ZelFormStore.h"

#include "platform/RegIniFile.h"
#include "platform/RegistryFolder.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// WriteValues, ReadValue, KeyExists and MakeStore share this key, so what a test prepares is what
// the store reads.
const std::string FormKey = "Software\\Orvanta\\ExportKredora\\TestFrm";

// A form whose window can be destroyed the way a closing form's is.
class TTestForm : public QWidget {
public:
    // The expected rectangles below are worked out from this size; changing it means changing them
    // too.
    TTestForm() { resize(300, 200); }
    // QWidget::destroy() is protected. It frees the native window while the widget lives on, so a
    // test can look at the form and the registry afterwards.
    void DestroyWindow() { destroy(); }
};

// GoogleTest builds a new fixture for each test, so each one starts with an empty registry folder
// and an empty Errors list.
class FormStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        SetRegistryFolder(Folder.path().toStdString());
        // The handler is static and captures this fixture, so TearDown has to remove it before the
        // fixture is destroyed.
        TZelFormStore::SetExceptionHandler([this](const std::exception& error) { Errors.push_back(error.what()); });
    }
    void TearDown() override
    {
        TZelFormStore::SetExceptionHandler(nullptr);
        SetRegistryFolder("");
    }

    static QSize Screen() { return QGuiApplication::primaryScreen()->size(); }

    static void WriteValues(const std::vector<std::pair<std::string, std::string>>& values)
    {
        TRegIniFile registry(FormKey);
        for (const auto& [name, value] : values)
            registry.WriteString("", name, value);
    }

    // The "<missing>" marker tells a value that was never written from one stored as an empty
    // string.
    static std::string ReadValue(const std::string& name)
    {
        TRegIniFile registry(FormKey);
        return registry.ValueExists(name) ? registry.ReadString("", name, "") : "<missing>";
    }

    // Uses a TRegistry without a path, so the key is asked for by name and not opened as in the
    // helpers above.
    static bool KeyExists()
    {
        TRegistry registry;
        return registry.KeyExists(FormKey);
    }

    // Restoring happens when the form is shown, so a test sets further properties on the returned
    // store before form.show().
    TZelFormStore* MakeStore(TTestForm& form)
    {
        auto* store = new TZelFormStore(&form);
        store->Key = FormKey;
        return store;
    }

    QTemporaryDir Folder;
    std::vector<std::string> Errors;
};

TEST_F(FormStoreTest, OwnerMustBeATopLevelForm)
{
    QWidget form;
    QWidget child(&form);
    QObject plain;
    // A child widget, a plain QObject and null are refused with the same message. The casts give
    // the braced list one element type.
    for (QObject* owner : {static_cast<QObject*>(&child), &plain, static_cast<QObject*>(nullptr)}) {
        try {
            TZelFormStore store(owner);
            // FAIL() records the failure and returns from the test; it throws nothing that the
            // catch below could take.
            FAIL() << "accepted a non-form owner";
        } catch (const EFormStoreError& error) {
            EXPECT_STREQ(error.what(), "Owner must inherit from TForm");
        }
    }
}

TEST_F(FormStoreTest, FirstRunCentresTheFormAndStoresItsPlacementWhenTheWindowGoes)
{
    TTestForm form;
    MakeStore(form);
    form.show();
    // With nothing stored the form is centred by its size without the frame. On an 800 x 800
    // screen that would be (800 - 300) / 2 = 250 and (800 - 200) / 2 = 300.
    EXPECT_EQ(form.pos(), QPoint((Screen().width() - 300) / 2, (Screen().height() - 200) / 2));
    EXPECT_EQ(form.size(), QSize(300, 200));
    EXPECT_TRUE(KeyExists()) << "restoring creates the key";

    form.move(40, 30);
    form.resize(320, 210);
    // The values below are read only after the window has gone, since that is when the store
    // writes them.
    form.DestroyWindow();
    EXPECT_EQ(ReadValue("Left"), "40");
    EXPECT_EQ(ReadValue("Top"), "30");
    EXPECT_EQ(ReadValue("Width"), "320");
    EXPECT_EQ(ReadValue("Height"), "210");
    // State is not in the default StoredProps; a test that wants it selects it.
    EXPECT_EQ(ReadValue("State"), "<missing>");
    EXPECT_TRUE(Errors.empty());
}

TEST_F(FormStoreTest, OtherFormsCentreOnTheMainForm)
{
    TTestForm mainForm;
    mainForm.setGeometry(100, 80, 400, 300);
    mainForm.show();
    TZelFormStore::SetApplicationMainForm(&mainForm);
    TTestForm form;
    form.resize(200, 100);
    MakeStore(form);
    form.show();
    // The reference is the main form's frame, not its client area. Without any frame, 100 + (400 -
    // 200) / 2 = 200 and 80 + (300 - 100) / 2 = 180.
    QRect reference = mainForm.frameGeometry();
    EXPECT_EQ(form.pos(), QPoint(reference.left() + (reference.width() - 200) / 2,
                              reference.top() + (reference.height() - 100) / 2));
    // The main form pointer is static, so it is cleared before mainForm goes out of scope; later
    // tests would otherwise centre on a destroyed form.
    TZelFormStore::SetApplicationMainForm(nullptr);
}

struct RestoreCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Values;
    // 0 means no default: a Width that cannot be read then leaves the form's own width.
    int DefaultWidth;
    // A plain function pointer, so the lambdas capture nothing; the screen size is handed in when
    // the test runs.
    QRect (*Expected)(QSize screen);  // for a form of 300 x 200
};

class FormStoreRestore : public FormStoreTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(FormStoreRestore, PlacesTheFormFromTheStoredValues)
{
    WriteValues(GetParam().Values);
    TTestForm form;
    TZelFormStore* store = MakeStore(form);
    store->DefaultWidth = GetParam().DefaultWidth;
    form.show();
    EXPECT_EQ(QRect(form.pos(), form.size()), GetParam().Expected(Screen())) << GetParam().Name;
    EXPECT_TRUE(Errors.empty());
}

// Each value is judged on its own: with only Left stored, x is 10 and y is centred. "12a" is not
// read as 12 but falls back to the default of 350. For a form larger than the screen the limit at
// 0 wins over the one at the far edge: on a screen 800 wide, 800 - 3000 would be -2200, yet x is 0
// and the size stays 3000 x 2000.
INSTANTIATE_TEST_SUITE_P(Values, FormStoreRestore,
    ::testing::Values(
        RestoreCase{"stored", {{"Left", "10"}, {"Top", "20"}, {"Width", "400"}, {"Height", "250"}}, 0,
            [](QSize) { return QRect(10, 20, 400, 250); }},
        RestoreCase{"Left -50 clamps to 0", {{"Left", "-50"}, {"Top", "20"}}, 0, [](QSize) { return QRect(0, 20, 300, 200); }},
        RestoreCase{"past the bottom right corner", {{"Left", "5000"}, {"Top", "5000"}}, 0,
            [](QSize screen) { return QRect(screen.width() - 300, screen.height() - 200, 300, 200); }},
        RestoreCase{"larger than the screen", {{"Left", "5"}, {"Top", "5"}, {"Width", "3000"}, {"Height", "2000"}},
            0, [](QSize) { return QRect(0, 0, 3000, 2000); }},
        RestoreCase{"Width not a number, no default", {{"Left", "10"}, {"Top", "10"}, {"Width", "wide"}}, 0,
            [](QSize) { return QRect(10, 10, 300, 200); }},
        RestoreCase{"Width not a number, default", {{"Left", "10"}, {"Top", "10"}, {"Width", "12a"}}, 350,
            [](QSize) { return QRect(10, 10, 350, 200); }},
        RestoreCase{"Top missing centres vertically", {{"Left", "10"}}, 0,
            [](QSize screen) { return QRect(10, (screen.height() - 200) / 2, 300, 200); }}));

TEST_F(FormStoreTest, MainWindowConfigurationWritesNoPlacementButOpensTheKeyForItsHandlers)
{
    TTestForm form;
    form.setObjectName(QStringLiteral("MainFrm"));
    auto* store = new TZelFormStore(&form);
    // With poScreenCenter the position is neither read nor written, although StoredProps selects
    // Left and Top.
    store->FormPosition = poScreenCenter;
    store->StoredProps = {sfpLeft, sfpTop};
    store->DefaultWidth = 470;
    store->DefaultHeight = 260;
    // Key is left unset here; the handler supplies it through the reference parameter, and both
    // events then receive a registry opened at that path.
    store->OnGetKey = [&](TZelFormStore* sender, std::string& key) {
        EXPECT_EQ(sender, store);
        key = "Software\\Orvanta\\ExportKredora\\" + form.objectName().toStdString();
    };
    std::vector<std::string> calls;
    store->OnRestoreSettings = [&](TZelFormStore*, TRegIniFile& R) {
        calls.push_back("restore " + R.CurrentPath());
        // Nothing has been written yet, so the default passed in comes back.
        EXPECT_EQ(R.ReadString("", "Operations", "0,"), "0,");
    };
    store->OnStoreSettings = [&](TZelFormStore*, TRegIniFile& R) {
        calls.push_back("store " + R.CurrentPath());
        R.WriteString("", "Operations", "1,2,");
    };
    form.move(33, 44);
    form.show();
    EXPECT_EQ(form.pos(), QPoint(33, 44)) << "a screen-centred form keeps its place";
    form.DestroyWindow();

    // Asserted, not expected, because the next lines index into calls. The order is one restore on
    // showing, then one store as the window goes.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "restore Software\\Orvanta\\ExportKredora\\MainFrm");
    EXPECT_EQ(calls[1], "store Software\\Orvanta\\ExportKredora\\MainFrm");
    TRegIniFile R("Software\\Orvanta\\ExportKredora\\MainFrm");
    // Comparing the whole list shows that no Left, Top, Width or Height was written beside the
    // handler's own value.
    EXPECT_EQ(R.GetValueNames(), std::vector<std::string>{"Operations"});
}

TEST_F(FormStoreTest, SizeTakesPartOnlyForSizeableForms)
{
    WriteValues({{"Left", "10"}, {"Top", "10"}, {"Width", "400"}, {"Height", "250"}});
    TTestForm form;
    TZelFormStore* store = MakeStore(form);
    // A dialog border takes Width and Height out of play: the stored 400 x 250 is ignored while
    // Left and Top still apply.
    store->FormBorderStyle = bsDialog;
    form.show();
    EXPECT_EQ(QRect(form.pos(), form.size()), QRect(10, 10, 300, 200));
}

TEST_F(FormStoreTest, DisabledStoreReadsAndWritesNothing)
{
    TTestForm form;
    TZelFormStore* store = MakeStore(form);
    store->Enabled = false;
    int events = 0;
    store->OnRestoreSettings = [&](TZelFormStore*, TRegIniFile&) { ++events; };
    store->OnStoreSettings = [&](TZelFormStore*, TRegIniFile&) { ++events; };
    form.show();
    form.DestroyWindow();
    EXPECT_EQ(events, 0);
    // Restoring normally creates the key, so its absence shows that the disabled store never got
    // that far.
    EXPECT_FALSE(KeyExists());
}

TEST_F(FormStoreTest, RestoresOnceAndStoresOncePerWindow)
{
    TTestForm form;
    TZelFormStore* store = MakeStore(form);
    int restores = 0;
    int stores = 0;
    store->OnRestoreSettings = [&](TZelFormStore*, TRegIniFile&) { ++restores; };
    store->OnStoreSettings = [&](TZelFormStore*, TRegIniFile&) { ++stores; };
    form.show();
    // Hiding keeps the native window, so the second show() must not restore again and undo what
    // the user has moved since.
    form.hide();
    form.show();
    EXPECT_EQ(restores, 1);
    form.DestroyWindow();
    EXPECT_EQ(stores, 1);

    // show() does nothing on a widget that still counts as visible, hence the hide() first.
    form.hide();
    form.show();  // a new window: stores again when it goes, without restoring again
    // Without a real native window the next DestroyWindow() would have nothing to destroy and the
    // count of 2 would prove nothing.
    ASSERT_TRUE(form.windowHandle() && form.windowHandle()->handle());
    form.DestroyWindow();
    EXPECT_EQ(restores, 1);
    EXPECT_EQ(stores, 2);
    delete store;
    EXPECT_EQ(stores, 2) << "already stored";
}

TEST_F(FormStoreTest, RemovingTheStoreStoresOnceAndUnhooksTheForm)
{
    TTestForm form;
    TZelFormStore* store = MakeStore(form);
    int stores = 0;
    store->OnStoreSettings = [&](TZelFormStore*, TRegIniFile&) { ++stores; };
    form.show();
    // The window still exists, so deleting the store has to save the placement now; it gets no
    // later chance.
    delete store;
    EXPECT_EQ(stores, 1);
    form.DestroyWindow();  // the hook did not outlive the store
    EXPECT_EQ(stores, 1);
}

TEST_F(FormStoreTest, NeverShownFormIsNeitherRestoredNorStored)
{
    // Created on the heap so that it can be deleted inside the test and the registry checked
    // afterwards.
    auto* form = new TTestForm;
    TZelFormStore* store = MakeStore(*form);
    int events = 0;
    store->OnStoreSettings = [&](TZelFormStore*, TRegIniFile&) { ++events; };
    delete form;
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(KeyExists());
}

TEST_F(FormStoreTest, PlacementNeedsTheFormsWindow)
{
    TTestForm form;
    TZelFormStore* store = MakeStore(form);
    TRegIniFile R(FormKey);
    // Both methods share one signature, so a member pointer runs them through the same check. They
    // are called directly, past the handler that collects errors from the form's own events.
    for (auto call : {&TZelFormStore::RestorePlacement, &TZelFormStore::StorePlacement}) {
        try {
            (store->*call)(R);
            FAIL() << "no error without a window";
        } catch (const EFormStoreError& error) {
            EXPECT_STREQ(error.what(), "Form does not have a Window-Handle");
        }
    }
}

TEST_F(FormStoreTest, ErrorsGoToTheApplicationHandlerAndSkipTheEvent)
{
    {
        // The inner scope closes this registry object before the store opens the same key.
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(FormKey, true));
        registry.WriteInteger("Width", 400);  // a REG_DWORD where a string belongs
    }
    TTestForm form;
    TZelFormStore* store = MakeStore(form);
    // Reading Width fails before the event is reached, so this stays false.
    bool restored = false;
    store->OnRestoreSettings = [&](TZelFormStore*, TRegIniFile&) { restored = true; };
    store->OnStoreSettings = [&](TZelFormStore*, TRegIniFile&) { throw EFormStoreError("handler failed"); };
    form.show();
    EXPECT_FALSE(restored);
    // One error from restoring; the throwing store handler adds the second only when the window
    // goes.
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("Width"), std::string::npos) << Errors[0];
    EXPECT_TRUE(form.isVisible()) << "the form goes on";

    form.DestroyWindow();
    ASSERT_EQ(Errors.size(), 2u);
    EXPECT_EQ(Errors[1], "handler failed");
}

TEST_F(FormStoreTest, EmptyKeySkipsPlacementAndEvents)
{
    TTestForm form;
    auto* store = new TZelFormStore(&form);
    // Clearing the key in the handler leaves the store without a place to read or write.
    store->OnGetKey = [](TZelFormStore*, std::string& key) { key.clear(); };
    int events = 0;
    store->OnRestoreSettings = [&](TZelFormStore*, TRegIniFile&) { ++events; };
    form.move(5, 6);
    form.show();
    form.DestroyWindow();
    EXPECT_EQ(events, 0);
    // Not even the centring of a first run takes place; the form stays where it was moved.
    EXPECT_EQ(form.pos(), QPoint(5, 6));
}

TEST_F(FormStoreTest, StateIsStoredAndRestoredWhenSelected)
{
    WriteValues({{"State", "2"}});
    TTestForm form;
    TZelFormStore* store = MakeStore(form);
    // Assigning replaces the default set, so State alone is selected here. The value 2 stands for
    // maximised.
    store->StoredProps = {sfpState};
    form.show();
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    form.DestroyWindow();
    EXPECT_EQ(ReadValue("State"), "2");
}

// A maximised form stores the place of its normal rectangle as it is restored: the frame's
// position, so that closing and reopening it again and again does not move it.
TEST_F(FormStoreTest, MaximisedFormKeepsItsNormalPlaceOverStoreAndRestore)
{
    // Starts from the normal state, 0. The first round maximises the form and closes it, which
    // leaves State at 2 for the rounds that follow.
    WriteValues({{"Left", "40"}, {"Top", "30"}, {"Width", "320"}, {"Height", "210"}, {"State", "0"}});
    const auto openStoreAndClose = [this](bool maximise) {
        TTestForm form;
        TZelFormStore* store = MakeStore(form);
        store->StoredProps = {sfpLeft, sfpTop, sfpWidth, sfpHeight, sfpState};
        form.show();
        if (maximise)
            form.showMaximized();
        form.DestroyWindow();
    };
    openStoreAndClose(true);
    // Each round reads what the last one wrote, so a small error adds up. If the client position
    // were stored but restored as the frame position, a title bar of 20 would take Top from 30 to
    // 50, 70 and 90.
    for (int round = 0; round < 3; ++round)
        openStoreAndClose(false);  // reopened maximised from "State"
    EXPECT_EQ(ReadValue("Left"), "40");
    EXPECT_EQ(ReadValue("Top"), "30");
    EXPECT_EQ(ReadValue("Width"), "320");
    EXPECT_EQ(ReadValue("Height"), "210");
    EXPECT_EQ(ReadValue("State"), "2");

    TTestForm form;
    TZelFormStore* store = MakeStore(form);
    store->StoredProps = {sfpLeft, sfpTop, sfpWidth, sfpHeight, sfpState};
    form.show();
    ASSERT_TRUE(form.isMaximized());
    // Leaving the maximised state shows the normal rectangle that was restored underneath it.
    form.showNormal();
    EXPECT_EQ(QRect(form.pos(), form.size()), QRect(40, 30, 320, 210)) << "back where it was before maximising";
    EXPECT_TRUE(Errors.empty());
}

// A window manager may draw no frame around a window that fills the screen: the place of the
// normal rectangle is measured with the frame of the normal state. (Offscreen, a full-screen
// window has no frame and a normal one has.)
TEST_F(FormStoreTest, AFormWithoutAFrameWhileItFillsTheScreenKeepsItsNormalPlace)
{
    WriteValues({{"Left", "40"}, {"Top", "30"}, {"Width", "320"}, {"Height", "210"}});
    for (int round = 0; round < 3; ++round) {
        TTestForm form;
        // The default StoredProps leave State out, so each round opens in the normal state
        // although the last one closed full screen.
        MakeStore(form);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // The distance from the frame's corner to the client area, taken once the window is
        // exposed and its normal frame is known.
        const QPoint frameOffset = form.geometry().topLeft() - form.pos();
        form.showFullScreen();
        // Waits until the frame has really changed. Closing earlier would still measure the normal
        // frame, and the test would pass without reaching the case it is meant for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.geometry().topLeft() - form.pos() != frameOffset; }))
            << "the full-screen window has a frame of its own";
        form.DestroyWindow();
    }
    EXPECT_EQ(ReadValue("Left"), "40");
    EXPECT_EQ(ReadValue("Top"), "30");
    EXPECT_EQ(ReadValue("Width"), "320");
    EXPECT_EQ(ReadValue("Height"), "210");
    EXPECT_TRUE(Errors.empty());
}

} // namespace
