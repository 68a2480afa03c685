#pragma once

// Loads Qt's own translations (the standard buttons, the file dialogs) for the user's
// language, when the system has them; the program's own texts are Bulgarian already.
// Call after the application object exists; the translators live as long as it does.
void InstallQtTranslations();
