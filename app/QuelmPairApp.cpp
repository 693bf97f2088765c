#include "app/QuelmPairApp.h"

#include <commctrl.h>

#include "app/QuelmPairDlg.h"
#include "model/ModelTableFile.h"
#include "platform/win32/DpapiSecretProtector.h"
#include "platform/win32/SystemErrorText.h"
#include "platform/win32/TokenElevation.h"
#include "platform/win32/WideText.h"
#include "station/StationSettings.h"
#include "text/CodePages.h"

namespace {

// The name every copy of the program asks for; whoever made it first runs.
constexpr wchar_t instanceMutexName[] = L"QUELMPAIR";

// The language of the messages' built-in texts, for a language.xml that lacks them: the system's.
MessageTexts::Language systemLanguage() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE ? MessageTexts::Language::Chinese
                                                                     : MessageTexts::Language::English;
}

// Started from the Start menu, the launcher's administrator rights are the program's.
bool runsElevated() { return ProcessTokenElevated().value_or(false); }

std::string computerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &length)) return {};
    return CodePages::encode(CodePages::Utf8, fromWide(name).substr(0, length)).value_or(std::string());
}

// With no station file the station counts on its own; with one it takes its serials from the line's store,
// and with one that cannot be used it refuses every write rather than count on its own.
std::unique_ptr<Station> openStation(const ProgramFiles& files, const MessageTexts& messages) {
    const DpapiSecretProtector secrets;
    const StationSettingsLoad load = LoadStationSettings(files.stationSettings, computerName(), secrets);
    switch (load.state) {
        case StationFileState::Absent: return nullptr;
        case StationFileState::Loaded:
            return Station::Open({load.settings.connection, load.settings.station, load.settings.leaseSize},
                                 {files.stationState, files.storeOutbox}, messages);
        case StationFileState::Unreadable:
        case StationFileState::Malformed: break;
    }
    return Station::Refusing(files.stationSettings, load.reason, messages);
}

}  // namespace

CQuelmPairApp::CQuelmPairApp(StartupTiming* timing)
    : Application(ApplicationName), messages(systemLanguage()), timing(timing) {}

bool CQuelmPairApp::InitInstance() {
    const Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    const Gdiplus::Status started = Gdiplus::GdiplusStartup(&token, &input, nullptr);
    gdiplusToken.reset(token);
    if (started == Gdiplus::Ok) textPreparation.emplace();
    pictures.emplace(GetModuleHandleW(nullptr));
    // Decoded beside the making of the main window, which meanwhile waits for its font.
    if (started == Gdiplus::Ok) pictures->Prepare(CQuelmPairDlg::FirstPaintPictures);

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    const ProgramFiles files = ProgramFiles::BesideExecutable();
    // Its messages come before any window exists.
    const bool counterFromFile = LoadModelTable(files.modelTable, models, prompts);
    texts.LoadTextTable(files.texts);
    messages.Load(texts);
    if (started != Gdiplus::Ok) {
        // Every picture of the window is drawn by GDI+: without it there is no window to show.
        const std::u16string what = u"GdiplusStartup: status " + decimalText(static_cast<int>(started));
        ReportFailure(what, GetLastError());
        windowFailed = true;
        prompts.showMessage(nullptr, ApplicationName, FillIn(messages.msg_window_failed, {what}), PromptIcon::Warning);
        return false;
    }

    const HANDLE mutex = CreateMutexW(nullptr, FALSE, instanceMutexName);
    const DWORD mutexError = GetLastError();
    instanceMutex.reset(mutex);
    // A mutex that exists but cannot be opened belongs to a copy started with other rights (the launcher
    // runs as administrator): another copy all the same. Two copies would save over each other's counter.
    if (!instanceMutex && mutexError != ERROR_ACCESS_DENIED) {
        // The name is held by an object of another kind, or the system refuses: without the guard two copies
        // could count from one file, so the program ends, and says why.
        prompts.showMessage(nullptr, ApplicationName,
                            FillIn(messages.msg_instance_guard_failed, {SystemErrorText(mutexError)}),
                            PromptIcon::Warning);
        return false;
    }
    if (!instanceMutex || mutexError == ERROR_ALREADY_EXISTS) {
        instanceMutex.reset();
        return false;
    }

    station = openStation(files, messages);
    productionLog.emplace(files.productionLog, messages, station.get());
    // What the last run could not write goes in before anything of this run.
    productionLog->Start(prompts, nullptr);
    counter.emplace(files.modelTable, models, messages, CounterStore::Setting{counterFromFile, runsElevated()},
                    FileSystem::systemFiles(), station.get());
    PageServices services{texts,   models,         hidInterfaces, channel,  pacer,
                          prompts, *productionLog, *pictures,     *counter, messages};
    {
        CQuelmPairDlg window(services, files, timing);
        SetMainWindow(&window);
        const INT_PTR ended = window.DoModal();
        SetMainWindow(nullptr);
        if (const std::optional<DWORD> error = window.CreationError(); ended == -1 && error) {
            windowFailed = true;
            const std::u16string what = u"CreateDialogParamW: " + SystemErrorText(*error);
            prompts.showMessage(nullptr, ApplicationName, FillIn(messages.msg_window_failed, {what}),
                                PromptIcon::Warning);
        }
    }
    // The lines still kept wait in the side file for the next start.
    productionLog->Close(prompts, nullptr);
    // Waits on the network one deadline at most; what was not sent waits in the outbox for the next start.
    station.reset();
    return false;
}

int CQuelmPairApp::ExitInstance() {
    models.FreeModelList();
    instanceMutex.reset();
    textPreparation.reset();
    pictures.reset();
    gdiplusToken.reset();
    // A program that could not show its window did not do its work.
    return windowFailed ? 1 : Application::ExitInstance();
}
