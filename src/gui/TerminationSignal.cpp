#include "TerminationSignal.h"

#include "database/DataModule.h"

#include <QApplication>

TTerminationSignal::TTerminationSignal(QObject* parent)
    : QObject(parent),
      m_signals([this](int) {
          TDM::DropAttachment();
          QMetaObject::invokeMethod(this, [this] { Terminate(); }, Qt::QueuedConnection);
      })
{
}

void TTerminationSignal::Terminate()
{
    QApplication::closeAllWindows();
    QApplication::quit();
}
