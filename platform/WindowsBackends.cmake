# The backends of the Windows program: the system's own code pages, WinHTTP, files and (in
# toolkit/win32) Win32 controls; PCRE2 built from Debian's sources. Each library has the name and
# the interface of its Linux counterpart, so the layers above build unchanged.
find_library(SINGROVE_PCRE2_16 NAMES pcre2-16 REQUIRED)
find_path(SINGROVE_PCRE2_INCLUDE pcre2.h REQUIRED)
add_library(singrove_pcre2 INTERFACE)
target_include_directories(singrove_pcre2 INTERFACE ${SINGROVE_PCRE2_INCLUDE})
target_link_libraries(singrove_pcre2 INTERFACE ${SINGROVE_PCRE2_16})
target_compile_definitions(singrove_pcre2 INTERFACE PCRE2_STATIC)

singrove_library(codepage
  SOURCES codepage/win32/WindowsCodePages.cpp codepage/win32/CharsetCodePages.cpp
          codepage/win32/Cp936Windows.cpp codepage/win32/CharsetDecoderWindows.cpp
          codepage/win32/Utf8TextWindows.cpp)

singrove_library(regexp SOURCES regexp/RegExp.cpp DEPS singrove_pcre2)

# What the WinHTTP backends share: handles and calls that wait off the window's thread.
singrove_library(winhttp
  SOURCES winhttp/BlockingCall.cpp winhttp/WinHttpErrors.cpp winhttp/WideText.cpp
  DEPS singrove::events Threads::Threads winhttp)

singrove_library(http
  SOURCES http/HttpApi.cpp http/UrlSyntax.cpp http/winhttp/WinHttpApi.cpp
  DEPS singrove::winhttp)

# The transfer engine on WinHTTP: the one loop of every system over a backend of WinHTTP workers,
# a worker thread a transfer and one WinHTTP session a session. Its rules of responses, bodies,
# limits, rate cap and words are the ones of every system.
singrove_library(net
  SOURCES net/Session.cpp net/TransferLoop.cpp net/TransferState.cpp net/BodyDelivery.cpp
          net/LimitWatch.cpp net/winhttp/WinHttpBackend.cpp net/winhttp/TransferWorker.cpp
          net/winhttp/WebAddressWindows.cpp net/ResponseHead.cpp net/ResponseRules.cpp
          net/Limits.cpp net/RateGate.cpp net/Describe.cpp
  DEPS singrove::events singrove::winhttp Threads::Threads)
# What the archive's runs need (archive/CMakeLists.txt).
set_property(GLOBAL PROPERTY SINGROVE_TRANSFER_ENGINE ON)

singrove_library(request
  SOURCES request/RequestObject.cpp request/BasicRequestObject.cpp
          request/winhttp/WinHttpRequestObject.cpp
  DEPS singrove::winhttp singrove::codepage singrove::net)
target_link_libraries(singrove_request PRIVATE singrove_http)

singrove_library(files
  SOURCES files/win32/DesktopFolderWindows.cpp files/win32/MusicFolderWindows.cpp
          files/DefaultArchiveFolder.cpp
          files/win32/ReplacementFileWindows.cpp files/win32/NameRulesWindows.cpp
          files/win32/DurableFileWindows.cpp files/win32/AppFoldersWindows.cpp
          files/win32/FileLockWindows.cpp files/FileLockTake.cpp files/LockText.cpp
          files/Temporaries.cpp files/Folders.cpp
          files/FileNames.cpp files/WriteWholeFile.cpp files/LongPaths.cpp
          files/win32/SystemPathWindows.cpp files/win32/FolderListingWindows.cpp
  DEPS singrove::events singrove::text singrove::codepage singrove::winhttp shell32 ole32 uuid)

singrove_library(terminal
  SOURCES terminal/win32/TerminalWindows.cpp terminal/win32/InterruptsWindows.cpp
  DEPS singrove::codepage shell32)

singrove_library(toolkit
  SOURCES toolkit/Toolkit.cpp toolkit/ArchiveTexts.cpp toolkit/FollowTexts.cpp
          toolkit/ArchiveTable.cpp toolkit/ArchiveControls.cpp
  DEPS singrove::events singrove::files singrove::text singrove::codepage)

singrove_library(toolkit_headless
  SOURCES toolkit/headless/HeadlessToolkit.cpp toolkit/headless/HeadlessArchiveWindow.cpp
          toolkit/headless/HeadlessFollowWindow.cpp
  DEPS singrove::toolkit)

singrove_library(toolkit_win32
  SOURCES toolkit/win32/Win32Toolkit.cpp toolkit/win32/Win32ArchiveWindow.cpp
          toolkit/win32/WindowClass.cpp toolkit/win32/TopLevelWindow.cpp
          toolkit/win32/ReportList.cpp
          toolkit/win32/FlatProgressBar.cpp
          toolkit/win32/Win32FollowWindow.cpp toolkit/win32/FolderDialog.cpp
          toolkit/win32/TextDialog.cpp toolkit/win32/AccessibleName.cpp
  DEPS singrove::toolkit singrove::codepage singrove::files comctl32 comdlg32 gdi32 user32
       shell32 ole32 oleaut32 oleacc uuid)

# TagLib, static, for the tags the archive writes into saved files.
find_library(SINGROVE_TAGLIB NAMES tag REQUIRED)
find_path(SINGROVE_TAGLIB_INCLUDE taglib/tag.h REQUIRED)
add_library(singrove_taglib INTERFACE)
target_include_directories(singrove_taglib SYSTEM INTERFACE ${SINGROVE_TAGLIB_INCLUDE}
                           ${SINGROVE_TAGLIB_INCLUDE}/taglib)
target_link_libraries(singrove_taglib INTERFACE ${SINGROVE_TAGLIB})
target_compile_definitions(singrove_taglib INTERFACE TAGLIB_STATIC)

# Tags in saved .m4a files, on that TagLib; digests on the system's BCrypt.
singrove_library(tags SOURCES tags/Mp4Tags.cpp DEPS singrove_taglib singrove::files)
singrove_library(digest SOURCES digest/win32/Sha256Windows.cpp digest/FileSha256.cpp DEPS bcrypt singrove::files)

# Programs started as processes of their own, on CreateProcessW.
singrove_library(process
  SOURCES process/ChildLines.cpp process/RunProgram.cpp process/win32/ChildProcessWindows.cpp
  DEPS singrove::files)

# When scheduled syncs run, and the Task Scheduler task that runs them, registered with schtasks.
singrove_library(schedule
  SOURCES schedule/Schedule.cpp schedule/ScheduleFiles.cpp schedule/win32/TaskInstaller.cpp
  DEPS singrove::files singrove::process shell32 ole32)

# The program's folder on the user's PATH (HKCU\Environment), which the installer sets and takes
# off again through the command line.
singrove_library(userpath SOURCES userpath/PathList.cpp userpath/win32/UserPathWindows.cpp
  DEPS advapi32 user32)
