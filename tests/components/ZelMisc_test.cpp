/*
 * Checks the helpers that the controls share: the refresh broadcast, the default error box, and
 * the comparison and text form of variants. The broadcast test builds a small widget tree whose
 * members append their names to one list, so the delivery order is compared as a whole. The error
 * test registers its callback before opening the box, because the modal box holds control until
 * the callback accepts it.
 */
#include "ZelMiscTestSupport.h"
#include "components/ZelMisc.h"

#include <QMessageBox>
#include <gtest/gtest.h>

namespace {

// Records the order in which DataRefreshMessage arrives.
class RefreshRecorder : public QWidget {
public:
    RefreshRecorder(const QString& name, QStringList& log, QWidget* parent = nullptr) : QWidget(parent), m_log(log)
    {
        setObjectName(name);
    }
    bool event(QEvent* event) override
    {
        if (event->type() == DataRefreshMessage)
            m_log << objectName();
        return QWidget::event(event);
    }

private:
    // A reference, so that the recorders of one tree share a list; the list must outlive the
    // widgets, hence log is declared before form.
    QStringList& m_log;
};

TEST(ZelMisc, BroadcastReachesFormThenControlsDepthFirst)
{
    QStringList log;
    RefreshRecorder form("form", log);
    auto* panel = new RefreshRecorder("panel", log, &form);
    new RefreshRecorder("inner", log, panel);
    new RefreshRecorder("second", log, &form);
    BroadcastDataRefresh(&form);
    EXPECT_EQ(log, (QStringList{"form", "panel", "inner", "second"}));
    EXPECT_EQ(static_cast<int>(DataRefreshMessage), 48127);
}

TEST(ZelMisc, DefaultErrorHandlerShowsCriticalBoxWithApplicationTitle)
{
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8("Експорт към Кредора"));
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    WhenModalActive([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->accept();
    });
    ShowApplicationError("Възникна грешка по време на процеса!");
    EXPECT_EQ(title, QString::fromUtf8("Експорт към Кредора"));
    EXPECT_EQ(text, QString::fromUtf8("Възникна грешка по време на процеса!"));
    EXPECT_EQ(icon, QMessageBox::Critical);
}

TEST(ZelMisc, VariantsCompareWithNullApart)
{
    EXPECT_FALSE(VariantsDiffer(QVariant(), QVariant()));
    // A null variant differs from an empty string here, although VariantToText turns null into an
    // empty string.
    EXPECT_TRUE(VariantsDiffer(QVariant(), QString()));
    EXPECT_TRUE(VariantsDiffer(1, 2));
    EXPECT_FALSE(VariantsDiffer(QString("a"), QString("a")));
    EXPECT_EQ(VariantToText(QVariant()), QString());
    EXPECT_EQ(VariantToText(false), QString("False"));
    EXPECT_EQ(VariantToText(2.5), QString("2.5"));
}

} // namespace
