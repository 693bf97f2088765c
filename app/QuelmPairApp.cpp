#include "app/QuelmPairApp.h"

#include <commctrl.h>

#include "app/QuelmPairDlg.h"
#include "model/ModelTableFile.h"

namespace {

// The name every copy of the program asks for; whoever made it first runs.
constexpr wchar_t instanceMutexName[] = L"QUELMPAIR";

}  // namespace

CQuelmPairApp::CQuelmPairApp(StartupTiming* timing) : Application(ApplicationName), timing(timing) {}

bool CQuelmPairApp::start() {
    const Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    const Gdiplus::Status started = Gdiplus::GdiplusStartup(&token, &input, nullptr);
    gdiplusToken.reset(token);
    if (started == Gdiplus::Ok) textPreparation.emplace();

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    const ProgramFiles files = ProgramFiles::besideExecutable();
    // Its messages come before any window exists.
    LoadModelTable(files.modelTable, models, prompts);
    texts.LoadTextTable(files.texts);
    messageTexts.Load(texts);

    const HANDLE mutex = CreateMutexW(nullptr, FALSE, instanceMutexName);
    const DWORD mutexError = GetLastError();
    instanceMutex.reset(mutex);
    // A mutex that exists but cannot be opened belongs to a copy started with other rights (the launcher
    // runs as administrator): another copy all the same. Two copies would save over each other's counter.
    if (!instanceMutex || mutexError == ERROR_ALREADY_EXISTS) {
        instanceMutex.reset();
        return false;
    }

    productionLog.emplace(files.productionLog, messageTexts);
    // What the last run could not write goes in before anything of this run.
    productionLog->Start(prompts, nullptr);
    counter.emplace(files.modelTable, models);
    PageServices services{
        texts, models, hidInterfaces, channel, pacer, prompts, *productionLog, GetModuleHandleW(nullptr), *counter};
    {
        CQuelmPairDlg window(services, files, timing);
        setMainWindow(&window);
        window.runModal();
        setMainWindow(nullptr);
    }
    // The lines still kept wait in the side file for the next start.
    productionLog->Close(prompts, nullptr);
    return false;
}

int CQuelmPairApp::finish() {
    models.FreeModelList();
    instanceMutex.reset();
    textPreparation.reset();
    gdiplusToken.reset();
    return Application::finish();
}
