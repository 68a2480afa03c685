#pragma once

// The plain controls of the library: text edit, check box, label and bitmap button.
#include "ZelObjCtrlsBitBtn.h"
#include "ZelObjCtrlsCheck.h"
#include "ZelObjCtrlsStatic.h"
#include "ZelObjCtrlsText.h"
