// OrvDL.exe: the downloader of Trazzle for Gorvath. Its command line is read by ParseCommandLine
// (CommandLine.h); every outcome ends in at most one message box and an exit code (Outcome.h).
#include "CommandLine.h"
#include "Download.h"
#include "BrowserDialog.h"
#include "Outcome.h"
#include "ProtocolRegistration.h"
#include "TransferLibrary.h"

#include <windows.h>

#include <commctrl.h>

namespace {

// Downloads name, or lists the exchange's files when name is null.
orvdl::Report RunTransfers(HINSTANCE instance, const char* name) {
    TransferLibrary library;
    if (!library.Load())
        return orvdl::MakeReport(orvdl::Outcome::LibraryMissing, library.Path());
    TransferObjectHandle object(library);
    *object.Receive() = library.CallFO_CreateFftpObject();
    if (object.Get() == 0)
        return orvdl::MakeReport(orvdl::Outcome::NoTransferObject);
    if (name != nullptr)
        return DownloadArchive(library, object.Get(), instance, nullptr, name, true);
    BrowserDialog window(library, object.Get(), instance);
    return window.Run();
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    orvdl::Command command = orvdl::ParseCommandLine(commandLine);
    switch (command.kind) {
    case orvdl::CommandKind::Register:
        return RegisterProtocol() ? 0 : orvdl::kExitRegistrationFailed;
    case orvdl::CommandKind::Unregister:
        return UnregisterProtocol() ? 0 : orvdl::kExitRegistrationFailed;
    case orvdl::CommandKind::Invalid: {
        orvdl::Report report = orvdl::MakeReport(orvdl::Outcome::BadCommandLine, commandLine);
        ShowReport(nullptr, report);
        return orvdl::ExitCodeOf(report.outcome);
    }
    case orvdl::CommandKind::ShowList:
    case orvdl::CommandKind::Download:
        break;
    }
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    bool download = command.kind == orvdl::CommandKind::Download;
    orvdl::Report report = RunTransfers(instance, download ? command.name : nullptr);
    ShowReport(nullptr, report);
    return orvdl::ExitCodeOf(report.outcome);
}
