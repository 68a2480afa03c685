/*
 * Runs a modal window whose list follows the signals of a computer source, either the caller's or
 * an Avahi one made for this call. Execute builds the window, connects the source, starts it and
 * only then shows the window. The source is stopped on each way out after a successful start, and
 * ComputerName is written only when a choice was accepted.
 */
#include "ZelBrowseComputerDialog.h"

#include "ZelBrowseComputerAvahi.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Stops the source however the browser ends.
struct TSourceRun {
    TZelBrowseComputerSource& Source;
    ~TSourceRun() { Source.Stop(); }
};

void AddComputer(QListWidget& list, const QString& name)
{
    // MatchFixedString ignores case, so "PC1" and "pc1" share one row.
    if (!list.findItems(name, Qt::MatchFixedString).isEmpty())
        return;
    list.addItem(name);
    list.sortItems();
}

void RemoveComputer(QListWidget& list, const QString& name)
{
    // Deleting an item also takes it out of its list widget.
    for (QListWidgetItem* item : list.findItems(name, Qt::MatchFixedString))
        delete item;
}

} // namespace

TZelBrowseComputerDialog::TZelBrowseComputerDialog(QObject* owner) : QObject(owner) {}

TZelBrowseComputerDialog::~TZelBrowseComputerDialog() = default;

bool TZelBrowseComputerDialog::Execute()
{
    // Declared before the window, so a source made here outlives the widgets its signals reach.
    std::unique_ptr<TZelBrowseComputerSource> ownSource;
    TZelBrowseComputerSource* source = Source_;
    if (!source) {
        ownSource = std::make_unique<TZelBrowseComputerAvahi>();
        source = ownSource.get();
    }

    QDialog browser(QApplication::activeWindow());
    browser.setWindowTitle(QApplication::applicationDisplayName());
    auto* layout = new QVBoxLayout(&browser);
    auto* caption = new QLabel(Caption, &browser);
    caption->setWordWrap(true);
    auto* list = new QListWidget(&browser);
    list->setObjectName(QStringLiteral("lbComputers"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &browser);
    layout->addWidget(caption);
    layout->addWidget(list);
    layout->addWidget(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    // The current item is null when the list has none, which disables the button again.
    connect(list, &QListWidget::currentItemChanged, ok, [ok](QListWidgetItem* current) { ok->setEnabled(current); });
    connect(list, &QListWidget::itemActivated, &browser, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, &browser, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &browser, &QDialog::reject);
    // The list is the receiver, so these connections end with it even when the caller's source
    // lives on. They are made before Start because a source may announce computers at once.
    connect(source, &TZelBrowseComputerSource::ComputerFound, list, [list](const QString& name) { AddComputer(*list, name); });
    connect(source, &TZelBrowseComputerSource::ComputerRemoved, list,
        [list](const QString& name) { RemoveComputer(*list, name); });

    if (!source->Start())
        return false;
    // Declared last and so destroyed first: the source stops while the list still exists.
    TSourceRun run{*source};
    emit BrowserShown(&browser);
    // The current row can vanish while the window is open, so acceptance alone does not prove a
    // choice.
    if (browser.exec() != QDialog::Accepted || !list->currentItem())
        return false;
    ComputerName = list->currentItem()->text();
    return true;
}
