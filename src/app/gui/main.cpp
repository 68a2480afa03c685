#include "AppConst.h"
#include "ApplicationErrorBox.h"
#include "GuiDataModule.h"
#include "MainForm.h"
#include "components/ZelFormStore.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(AppConst::ApplicationTitle));
    InstallApplicationErrorBox();

    TGuiDataModule dataModule;
    int exitCode = 0;
    {
        TMainFrm mainForm;
        TZelFormStore::SetApplicationMainForm(&mainForm);
        mainForm.show();
        exitCode = QApplication::exec();
        TZelFormStore::SetApplicationMainForm(nullptr);
    }
    return exitCode;
}
