// The application object: starts GDI+ and the common controls, reads the model table and the interface
// texts from beside the executable, lets only one copy run, and runs the main window modally. It owns the
// process-wide state and hands it to the window.
#pragma once

#include <optional>

#include "app/ProgramFiles.h"
#include "bench/hooks/StartupTiming.h"
#include "framework/Application.h"
#include "model/CounterStore.h"
#include "model/MessageTexts.h"
#include "model/ModelTable.h"
#include "model/TextTable.h"
#include "pages/ProductionLog.h"
#include "platform/win32/GdiplusOwners.h"
#include "platform/win32/Handles.h"
#include "platform/win32/MessageBoxPrompts.h"
#include "platform/win32/SetupApiHidInterfaces.h"
#include "platform/win32/Win32DeviceIo.h"
#include "platform/win32/Win32Pacer.h"
#include "receiver/DriverChannel.h"
#include "skin/PictureCache.h"
#include "skin/SkinText.h"
#include "station/Station.h"

class CQuelmPairApp : public Application {
public:
    explicit CQuelmPairApp(StartupTiming* timing = nullptr);

protected:
    // Answers false in every case, so the shut-down follows at once; the main window's
    // modal loop is the program's only one.
    bool InitInstance() override;
    int ExitInstance() override;

private:
    // Constructed before the application's own state, destroyed after it: the texts' document, the model
    // list, then the texts.
    TextTable texts;
    // The program's own messages, in the language of language.xml.
    MessageTexts messages;
    ModelTable models;
    SetupApiHidInterfaces hidInterfaces;
    MessageBoxPrompts prompts;
    Win32DeviceIo deviceIo;
    Win32Pacer pacer;
    DriverChannel channel{deviceIo, pacer, prompts};
    // Beside the executable, so made once its path is known.
    std::optional<ProductionLog> productionLog;
    std::optional<CounterStore> counter;
    // A station of a line's store; none when the station counts on its own.
    std::unique_ptr<Station> station;
    StartupTiming* timing;

    UniqueGdiplusToken gdiplusToken;
    // Declared after the token: ended before GDI+ stops.
    std::optional<SkinTextPreparation> textPreparation;
    // The skin's pictures, for the main window and its pages; gone before GDI+ stops.
    std::optional<PictureCache> pictures;
    UniqueMutex instanceMutex;
    bool windowFailed = false;
};
