// Data files the user may not write: another user's files in a directory
// the user can write, and the user's own files made read-only. Such a
// catalogue is opened for reading only, so every writer and both exits
// refuse with a screen that says why, and nothing changes; a file that may be
// replaced keeps its permissions and its owner.
//
// A second user needs root to set up: as root the program runs in a child
// process under an unprivileged uid; as anyone else the other user's case is
// skipped with a message, and the read-only case runs as the user.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/support/catalogue_fixture.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;  // nobody
const std::string kCannotSwitch = "cannot become the other user";

// Runs `body` as `uid` in a child process (when this process is root) and
// returns what it returned; runs it here when `uid` is this process's own.
std::string RunAs(uid_t uid, const std::function<std::string()>& body) {
  if (uid == geteuid()) return body();
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    std::string result;
    if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) {
      result = kCannotSwitch;
    } else {
      result = body();
    }
    std::size_t done = 0;
    while (done < result.size()) {
      ssize_t n = write(fds[1], result.data() + done, result.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string result;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    result.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return result;
}

struct Writer {
  const char* name;
  std::function<void(VirtualMachine&)> keys;
};

const Writer kWriters[] = {
    {"F10", [](VirtualMachine& vm) { vm.Press(keys::F(10)); }},
    {"ALT F10", [](VirtualMachine& vm) { vm.Press(keys::kAltF10); }},
    // Disk 3 deleted, then the end: the last screen tells the refusal.
    {"F5", [](VirtualMachine& vm) {
       vm.Press(keys::F(5));
       vm.Type("3\r");
       vm.Press(keys::F(10));
     }},
};

struct FileState {
  std::string bytes;
  mode_t mode = 0;
  uid_t owner = 0;
  bool operator==(const FileState&) const = default;
};

// The title file where every user can read it: the other user may not be
// able to reach the source tree (a clone in a private directory).
class SharedTitle {
 public:
  SharedTitle() {
    std::string templ = (fs::temp_directory_path() / "korv-title-XXXXXX").string();
    if (!mkdtemp(templ.data())) return;
    dir_ = templ;
    fs::copy_file(fs::path(KORV_SOURCE_DIR) / "catalog" / "korv3-0.ttl", fs::path(dir_) / "korv3-0.ttl");
    chmod(dir_.c_str(), 0755);
    chmod((dir_ + "/korv3-0.ttl").c_str(), 0644);
  }
  ~SharedTitle() {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

struct ProtectedFiles : ::testing::Test {
  std::unique_ptr<CatalogueFixture> f;
  SharedTitle title;
  void Make() {
    f = std::make_unique<CatalogueFixture>();
    if (!title.dir().empty()) f->vm.SetProgramDirectory(title.dir());
    f->data.AddDisk({.number = 1, .volume = "GAMES", .files = {{"CHESS", "EXE"}}});
    int gone = f->data.AddDisk({.number = 2, .volume = "GONE", .files = {{"OLD", "TXT"}}});
    f->data.AddDisk({.number = 3, .volume = "TOOLS", .files = {{"EDIT", "COM"}}});
    f->data.settings.recordCapacity = 30;
    // A deleted disk leaves blank records for the compress to take out.
    f->data.pointers.Set(2, 0, 0);
    for (int r = gone; r < gone + 4; ++r) f->data.records[static_cast<std::size_t>(r - 1)] = std::string(32, ' ');
    f->WriteData();
    chmod(f->vm.dir().c_str(), 0777);
  }
  void Set(mode_t mode, uid_t owner) {
    for (const char* name : {"FIUSE.DAT", "DSKPRT.DAT", "RFILE.DAT"}) {
      std::string path = f->vm.dir() + "/" + name;
      if (chown(path.c_str(), owner, owner) != 0 && owner != geteuid()) ADD_FAILURE() << "chown " << name;
      chmod(path.c_str(), mode);
    }
  }
  std::map<std::string, FileState> States() const {
    std::map<std::string, FileState> states;
    for (const auto& e : fs::directory_iterator(f->vm.dir())) {
      struct stat st {};
      lstat(e.path().c_str(), &st);
      std::string name = e.path().filename().string();
      states[name] = {f->File(name), st.st_mode & 07777, st.st_uid};
    }
    return states;
  }
  // Each writer as `uid` on files of `mode` owned by `owner`: refused on the
  // read-only screen, every file as it was, nothing left beside them.
  void ExpectRefused(uid_t uid, mode_t mode, uid_t owner) {
    for (const Writer& w : kWriters) {
      SCOPED_TRACE(w.name);
      Make();
      Set(mode, owner);
      const auto before = States();
      std::string screen = RunAs(uid, [&] {
        f->vm.Type("  ");  // the notice of the files found at start, the status screen
        w.keys(f->vm);
        f->RunProgram();
        std::string text = f->ScreenText();
        f->EndRun();
        return text;
      });
      if (screen == kCannotSwitch) GTEST_SKIP() << "this root may not switch to uid " << uid;
      EXPECT_NE(screen.find("THE CATALOGUE IS OPEN FOR READING ONLY"), std::string::npos) << screen;
      EXPECT_NE(screen.find("this user may not write"), std::string::npos) << screen;
      EXPECT_EQ(States(), before);
    }
  }
};

TEST_F(ProtectedFiles, AnotherUsersFilesAreRefusedByEveryWriter) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of another user and to run as that user";
  ExpectRefused(kOtherUser, 0644, 0);
}

TEST_F(ProtectedFiles, ReadOnlyFilesAreRefusedByEveryWriter) {
  // Permissions do not bind root: as root the program runs as another user
  // who owns the read-only files.
  uid_t user = geteuid() == 0 ? kOtherUser : geteuid();
  ExpectRefused(user, 0444, user);
}

// A catalogue directory this user cannot write, from the start (the lock
// file cannot be made there), and files at mode 444: the start-up says so
// under its own heading, naming the directory or the file, not as a bare
// error code nor as files that disagree; every writer is refused after it.
TEST_F(ProtectedFiles, AnUnwritableDirectoryOrFilesAreNamedUnderTheirOwnHeading) {
  const uid_t user = geteuid() == 0 ? kOtherUser : geteuid();
  struct Case {
    const char* what;
    mode_t directoryMode, fileMode;
    std::string reason;
  };
  for (const Case& c : {Case{"the directory", 0555, 0644, "this user may not write into the catalogue's directory"},
                        Case{"the files", 0777, 0444, "this user may not write FIUSE.DAT"}}) {
    SCOPED_TRACE(c.what);
    Make();
    const std::string dir = f->vm.dir();
    Set(c.fileMode, user);
    if (chown(f->vm.dir().c_str(), user, user) != 0 && user != geteuid()) ADD_FAILURE() << "chown of the directory";
    chmod(f->vm.dir().c_str(), c.directoryMode);
    const auto before = States();
    std::string screens = RunAs(user, [&] {
      RunResult first = f->RunProgram();  // stops at the first key wait
      std::string notice = first.ended ? "ended" : f->ScreenText();
      f->vm.Type("  ");  // the notice, the status screen
      f->vm.Press(keys::F(2));
      f->RunProgram();
      std::string refusal = f->ScreenText();
      f->EndRun();
      return notice + "\n=====\n" + refusal;
    });
    chmod(f->vm.dir().c_str(), 0777);
    if (screens == kCannotSwitch) GTEST_SKIP() << "this root may not switch to uid " << user;
    const std::string notice = screens.substr(0, screens.find("\n=====\n"));
    EXPECT_NE(notice.find("THE CATALOGUE IS OPEN FOR READING ONLY"), std::string::npos) << notice;
    EXPECT_NE(notice.find(c.reason), std::string::npos) << notice;
    if (c.directoryMode == 0555) {
      EXPECT_NE(notice.find(dir), std::string::npos) << notice;
    }
    EXPECT_NE(notice.find("LET THIS USER WRITE ITS FILES AND THEIR DIRECTORY"), std::string::npos) << notice;
    for (const char* never : {"Error = 70", "DO NOT AGREE", "RESTORE THE DATA FILES", "could not be read whole"})
      EXPECT_EQ(screens.find(never), std::string::npos) << never << "\n" << screens;
    EXPECT_NE(screens.find("THE CATALOGUE IS OPEN FOR READING ONLY", notice.size()), std::string::npos) << screens;
    EXPECT_EQ(States(), before);
  }
}

// Write permission taken away while the title is shown (after the program
// made its lock and its journal file in the directory) is found after it:
// the catalogue is opened for reading only, and the end saves nothing.
TEST_F(ProtectedFiles, PermissionsTakenAwayWhileTheTitleIsShownAreFoundAfterIt) {
  const uid_t user = geteuid() == 0 ? kOtherUser : geteuid();
  struct Case {
    const char* what;
    const char* file;  // made read-only, "" for the directory
    const char* reason;
  };
  for (const Case& c : {Case{"the directory", "", "this user may not write into the catalogue's directory"},
                        Case{"the settings", "FIUSE.DAT", "this user may not write FIUSE.DAT"}}) {
    SCOPED_TRACE(c.what);
    Make();
    Set(0644, user);
    if (chown(f->vm.dir().c_str(), user, user) != 0 && user != geteuid()) ADD_FAILURE() << "chown of the directory";
    const std::string place = f->vm.dir() + (*c.file ? "/" + std::string(c.file) : "");
    std::string screen = RunAs(user, [&] {
      f->vm.WhileNextWait([&] {
        if (!f->vm.HasFile("KORVANE.JNL")) ADD_FAILURE() << "the journal file is made before the title's wait";
        chmod(place.c_str(), *c.file ? 0444 : 0555);
      });
      f->vm.Type("  ");  // the notice of the files found at start, the status screen
      f->vm.Press(keys::F(10));
      f->RunProgram();
      std::string text = f->ScreenText();
      f->EndRun();
      return text;
    });
    chmod(f->vm.dir().c_str(), 0777);
    if (screen == kCannotSwitch) GTEST_SKIP() << "this root may not switch to uid " << user;
    EXPECT_NE(screen.find("THE CATALOGUE IS OPEN FOR READING ONLY"), std::string::npos) << screen;
    EXPECT_NE(screen.find(c.reason), std::string::npos) << screen;
    EXPECT_NE(screen.find("NOTHING WAS SAVED."), std::string::npos) << screen;
    EXPECT_EQ(f->File("FIUSE.DAT"), f->data.SettingsBytes());
  }
}

// Files the user may write are replaced by F10 and ALT F10 (the compress
// puts a new record file in place) with their permissions and, where the
// user may give it, their owner.
TEST_F(ProtectedFiles, ReplacedFilesKeepTheirModeAndOwner) {
  const uid_t owner = geteuid() == 0 ? kOtherUser : geteuid();
  for (const Writer& w : {kWriters[0], kWriters[1]}) {
    SCOPED_TRACE(w.name);
    Make();
    Set(0640, owner);
    const std::string records = f->File("RFILE.DAT");
    f->vm.Type(" ");
    w.keys(f->vm);
    EXPECT_TRUE(f->RunProgram().ended) << f->ScreenText();
    f->EndRun();
    if (w.name == std::string("ALT F10")) {
      EXPECT_NE(f->File("RFILE.DAT"), records) << "compressed";
    }
    EXPECT_NE(f->File("FIUSE.DAT"), f->data.SettingsBytes()) << "saved";
    for (const auto& [name, state] : States()) {
      EXPECT_EQ(state.mode, 0640u) << name;
      EXPECT_EQ(state.owner, owner) << name;
    }
  }
}

}  // namespace
}  // namespace korv::test
