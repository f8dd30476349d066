#include "core/SaveFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"

#ifdef __linux__
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#endif

namespace quorrel {

namespace {

namespace fs = std::filesystem;

#ifdef __linux__

constexpr uid_t kOrdinaryUser = 65534;

std::string Attribute(const std::string& path, const char* name) {
    char value[256];
    const ssize_t size = lgetxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(size));
}

std::set<std::string> AttributeNames(const std::string& path) {
    char names[1024];
    const ssize_t size = llistxattr(path.c_str(), names, sizeof names);
    std::set<std::string> result;
    for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        result.insert(names + at);
    }
    return result;
}

std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

struct stat Status(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status;
}

// A POSIX access control list as the kernel stores it in "system.posix_acl_access": a version
// word, then (tag, permissions, id) entries sorted by tag and id.
class AccessList {
public:
    enum Tag : std::uint16_t {
        owner = 1,
        user = 2,
        group = 4,
        namedGroup = 8,
        mask = 0x10,
        other = 0x20
    };

    AccessList& Add(Tag tag, std::uint16_t permissions, std::uint32_t id = 0xFFFFFFFF) {
        Put(tag, 2);
        Put(permissions, 2);
        Put(id, 4);
        return *this;
    }
    const std::string& Bytes() const { return bytes_; }

private:
    void Put(std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes_.push_back(static_cast<char>(value >> (8 * i)));
    }
    std::string bytes_{'\x02', '\0', '\0', '\0'};
};

// Runs `body` in a child process, as `uid` where that is not -1; its exit status, or -1.
template <typename Body>
int InChild(uid_t uid, Body body) {
    const pid_t child = fork();
    if (child == 0) {
        if (uid != static_cast<uid_t>(-1) && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(99);
        _exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A replacement is a new file: every extended attribute of the old one goes with it, an access
// control list included, and one the folder would give a new file does not come in. Where an
// attribute cannot be given to a new file, the old file is written in place and keeps them all.
TEST(SaveFileTest, ExtendedAttributesAndAccessListsAreKept) {
    if (geteuid() != 0) GTEST_SKIP() << "the fixtures give files to another user, which needs root";
    TempDir dir;
    const std::string target = dir / "out.csv";
    WriteBytes(target, {'o', 'l', 'd'});
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    // A named user may write; the owning group may only read, whatever a new file would get.
    const std::string acl = AccessList()
                                .Add(AccessList::owner, 6)
                                .Add(AccessList::user, 6, kOrdinaryUser)
                                .Add(AccessList::group, 4)
                                .Add(AccessList::mask, 6)
                                .Add(AccessList::other, 0)
                                .Bytes();
    if (setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
        setxattr(target.c_str(), "user.origin", "bench 3", 7, 0) != 0) {
        GTEST_SKIP() << "the file system keeps no access lists or user attributes: "
                     << std::strerror(errno);
    }
    const std::string plain = dir / "plain.csv";  // a file without a list
    WriteBytes(plain, {'o', 'l', 'd'});
    ASSERT_EQ(chmod(plain.c_str(), 0644), 0);
    const mode_t mode = Status(target).st_mode & 07777;
    ASSERT_EQ(mode, 0660u);  // the group bits show the list's mask

    // The folder's default list would give a new file write access for the owning group.
    const std::string inherit = AccessList()
                                    .Add(AccessList::owner, 7)
                                    .Add(AccessList::group, 7)
                                    .Add(AccessList::other, 5)
                                    .Bytes();
    ASSERT_EQ(
        setxattr(dir.Path().c_str(), "system.posix_acl_default", inherit.data(), inherit.size(), 0),
        0);
    const ino_t before = Status(target).st_ino;

    std::string reason;
    ASSERT_TRUE(SaveFile::Replace(target, "new", reason)) << reason;
    ASSERT_TRUE(SaveFile::Replace(plain, "new", reason)) << reason;
    EXPECT_EQ(AttributeNames(plain), std::set<std::string>{});
    EXPECT_EQ(Status(plain).st_mode & 07777, 0644u);

    EXPECT_NE(Status(target).st_ino, before) << "written in place, not replaced";
    EXPECT_EQ(Attribute(target, "system.posix_acl_access"), acl);
    EXPECT_EQ(Attribute(target, "user.origin"), "bench 3");
    EXPECT_EQ(AttributeNames(target),
              (std::set<std::string>{"system.posix_acl_access", "user.origin"}));
    EXPECT_EQ(Status(target).st_mode & 07777, mode);

    // The named user writes through the list.
    EXPECT_EQ(
        InChild(kOrdinaryUser, [&] { return SaveFile::Replace(target, "theirs", reason) ? 0 : 1; }),
        0);
    EXPECT_EQ(ReadFile(target), "theirs");

    // An attribute only a privileged process may set (a file capability): an ordinary user who
    // owns the file cannot give it to a new one, so the file is written in place, its other
    // attributes with it.
    const std::string own = dir / "own.csv";
    WriteBytes(own, {'o', 'l', 'd'});
    ASSERT_EQ(chown(own.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    ASSERT_EQ(removexattr(dir.Path().c_str(), "system.posix_acl_default"), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    // Version 2 file capabilities: one permitted capability, nothing inheritable.
    const std::string capability(
        "\x00\x00\x00\x02\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x00\x00\x00",
        20);
    ASSERT_EQ(setxattr(own.c_str(), "security.capability", capability.data(), capability.size(), 0),
              0);
    ASSERT_EQ(setxattr(own.c_str(), "user.origin", "bench 4", 7, 0), 0);
    const ino_t ownBefore = Status(own).st_ino;

    EXPECT_EQ(
        InChild(kOrdinaryUser, [&] { return SaveFile::Replace(own, "new text", reason) ? 0 : 1; }),
        0);

    EXPECT_EQ(Status(own).st_ino, ownBefore);
    // The capability itself goes with the write, as the system drops it from any written file.
    EXPECT_EQ(Attribute(own, "user.origin"), "bench 4");
    EXPECT_EQ(ReadFile(own), "new text");
    EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"out.csv", "own.csv", "plain.csv"}));
}

// A small file system of its own, mounted for a test and unmounted when it goes.
class SmallDisk {
public:
    explicit SmallDisk(const fs::path& where) : where_(where) {
        fs::create_directory(where_);
        mounted_ = mount("tmpfs", where_.c_str(), "tmpfs", 0, "size=128k,mode=0755") == 0;
        if (!mounted_) error_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) umount2(where_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Error() const { return error_; }

    // Writes a file until the disk holds no more.
    void Fill() const {
        const int fd = open((where_ / "filler").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        ASSERT_EQ(errno, ENOSPC);
        close(fd);
    }

private:
    fs::path where_;
    bool mounted_ = false;
    std::string error_;
};

// A file with a second hard link is written in place. On a full disk, the new length is
// reserved before any byte changes: a longer text fails with the old file as it was, a shorter
// one needs no more room and is written whole.
TEST(SaveFileTest, InPlaceSaveOnAFullDiskFailsWithTheOldFileAsItWas) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    TempDir dir;
    const SmallDisk disk(dir.Path() / "disk");
    if (!disk.Mounted()) GTEST_SKIP() << "a small file system cannot be mounted: " << disk.Error();
    const std::string target = dir / "disk/out.csv";
    const std::string old(20000, 'o');
    WriteBytes(target, std::vector<unsigned char>(old.begin(), old.end()));
    fs::create_hard_link(target, dir.Path() / "disk/twin.csv");
    disk.Fill();

    struct Case {
        std::size_t length;
        bool saved;
    };
    for (const Case& c : {Case{60000, false}, Case{24000, false}, Case{12000, true}}) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'n');
        std::string reason;
        const bool saved = SaveFile::Replace(target, text, reason);
        EXPECT_EQ(saved, c.saved) << reason;
        if (c.saved) {
            EXPECT_EQ(ReadFile(target), text);
        } else {
            EXPECT_EQ(reason, "No space left on device");
            EXPECT_TRUE(ReadFile(target) == old) << "the old file was changed";
        }
        EXPECT_EQ(ReadFile(dir / "disk/twin.csv"), ReadFile(target));
    }
}

// The file of an in-place write, with a second hard link.
std::string HardLinkedFile(const TempDir& dir) {
    const std::string target = dir / "out.csv";
    WriteBytes(target, {'o', 'l', 'd'});
    fs::create_hard_link(target, dir.Path() / "twin.csv");
    return target;
}

// An in-place write holds an exclusive lock on the file: it waits while another holds one.
TEST(SaveFileTest, InPlaceWriteWaitsForALockOnTheFile) {
    TempDir dir;
    const std::string target = HardLinkedFile(dir);
    const int held = open(target.c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);

    const pid_t child = fork();
    if (child == 0) {
        close(held);  // the lock stays with the parent's descriptor
        std::string reason;
        _exit(SaveFile::Replace(target, "new text", reason) ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the save did not wait";
    EXPECT_EQ(ReadFile(target), "old");

    close(held);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFile(target), "new text");
}

// Two processes writing one hard-linked file at once: it always ends as one whole text.
TEST(SaveFileTest, ConcurrentInPlaceWritesNeverMix) {
    TempDir dir;
    const std::string target = HardLinkedFile(dir);
    const std::string texts[] = {std::string(400000, 'a'), std::string(200000, 'b')};
    int mixed = 0;
    for (int round = 0; round < 40; ++round) {
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        pid_t children[2];
        for (int i = 0; i < 2; ++i) {
            children[i] = fork();
            if (children[i] == 0) {
                close(start[1]);
                char go;
                if (read(start[0], &go, 1) != 0) _exit(2);
                std::string reason;
                _exit(SaveFile::Replace(target, texts[i], reason) ? 0 : 1);
            }
        }
        close(start[0]);
        close(start[1]);  // both start now
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const std::string left = ReadFile(target);
        if (left != texts[0] && left != texts[1]) ++mixed;
    }
    EXPECT_EQ(mixed, 0) << "rounds that left a mixed file";
}

// The names created in a folder, and whether anything changed a file after it got its name,
// as inotify reports them.
class FolderWatch {
public:
    explicit FolderWatch(const fs::path& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_MODIFY);
    }
    ~FolderWatch() { close(fd_); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // The events since the last call, one "CREATE name" or "MOVE name" or "CHANGE name" each.
    // Those of a file that has no name yet ("#" and its inode number) are left out.
    std::vector<std::string> Events() const {
        std::vector<std::string> events;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t size; (size = read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const std::string name = event->len > 0 ? event->name : "";
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (name.empty() || name[0] == '#') continue;
                if (event->mask & IN_CREATE) events.push_back("CREATE " + name);
                if (event->mask & IN_MOVED_TO) events.push_back("MOVE " + name);
                if (event->mask & (IN_ATTRIB | IN_MODIFY)) events.push_back("CHANGE " + name);
            }
        }
        return events;
    }

private:
    int fd_;
};

// The new file is whole, with its owner, mode and attributes, before it has any name: where no
// file stands at the target's name it is linked straight to it, else to a hidden name that is at
// once renamed over the target. Nothing changes it once it is named.
TEST(SaveFileTest, NewFileIsNamedOnlyWhenWhole) {
    TempDir dir;
    const std::string target = dir / "out.csv";
    FolderWatch watch(dir.Path());
    std::string reason;

    ASSERT_TRUE(SaveFile::Replace(target, "first", reason)) << reason;
    EXPECT_EQ(watch.Events(), std::vector<std::string>{"CREATE out.csv"});

    ASSERT_EQ(chmod(target.c_str(), 0604), 0);
    if (setxattr(target.c_str(), "user.origin", "bench 3", 7, 0) != 0) {
        ASSERT_EQ(errno, ENOTSUP);
    }
    if (geteuid() == 0) {
        ASSERT_EQ(chown(target.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    }
    watch.Events();
    ASSERT_TRUE(SaveFile::Replace(target, "second", reason)) << reason;
    const std::vector<std::string> events = watch.Events();
    ASSERT_EQ(events.size(), 2u) << testing::PrintToString(events);
    EXPECT_EQ(events[0].substr(0, 16), "CREATE .quorrel-");
    EXPECT_EQ(events[1], "MOVE out.csv");
    EXPECT_EQ(Status(target).st_mode & 07777, 0604u);
    EXPECT_EQ(ReadFile(target), "second");
}

// Sets the time of the last change of `path` to `age` ago.
void Age(const std::string& path, std::chrono::seconds age) {
    const timespec when[2] = {{time(nullptr) - age.count(), 0}, {time(nullptr) - age.count(), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), when, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Files of the hidden-name pattern that have not changed for ten minutes are what cut-off saves
// left: the first save into their folder removes them and names each; younger ones, other names
// and what is not a regular file stay.
TEST(SaveFileTest, FirstSaveIntoAFolderRemovesOldLeftovers) {
    using std::chrono::minutes;
    TempDir dir;
    const std::string leftover = ".quorrel-0123456789abcdef";
    struct Entry {
        std::string name;
        minutes age;
        bool removed;
    };
    const Entry entries[] = {
        {leftover, minutes(11), true},
        {".quorrel-fedcba9876543210", minutes(9), false},  // perhaps a live save's
        {".quorrel-0123456789abcde", minutes(60), false},
        {".quorrel-0123456789ABCDEF", minutes(60), false},
        {".quorrel-0123456789abcdef.csv", minutes(60), false},
        {"quorrel-0123456789abcdef", minutes(60), false},
    };
    for (const Entry& e : entries) {
        WriteBytes(dir / e.name, {'x'});
        Age(dir / e.name, e.age);
    }
    fs::create_directory(dir.Path() / ".quorrel-00000000000000aa");
    Age(dir / ".quorrel-00000000000000aa", minutes(60));
    fs::create_symlink(leftover, dir.Path() / ".quorrel-00000000000000bb");
    Age(dir / ".quorrel-00000000000000bb", minutes(60));

    std::string reason;
    // With no one to tell, nothing is removed.
    ASSERT_TRUE(SaveFile::Replace(dir / "a.csv", "a", reason)) << reason;
    EXPECT_TRUE(fs::exists(dir.Path() / leftover));

    std::vector<std::string> named;
    const SaveFile::LeftoverHandler previous =
        SaveFile::OnLeftoverRemoved([&named](std::string_view path) { named.emplace_back(path); });
    ASSERT_TRUE(SaveFile::Replace(dir / "a.csv", "a", reason)) << reason;
    EXPECT_EQ(named, std::vector<std::string>{dir / leftover});
    for (const Entry& e : entries) {
        EXPECT_EQ(fs::exists(fs::symlink_status(dir.Path() / e.name)), !e.removed) << e.name;
    }
    EXPECT_TRUE(fs::is_directory(dir.Path() / ".quorrel-00000000000000aa"));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / ".quorrel-00000000000000bb"));

    // The folder is looked through once, until a handler is installed again.
    WriteBytes(dir / leftover, {'x'});
    Age(dir / leftover, minutes(11));
    ASSERT_TRUE(SaveFile::Replace(dir / "b.csv", "b", reason)) << reason;
    EXPECT_TRUE(fs::exists(dir.Path() / leftover));
    SaveFile::OnLeftoverRemoved([&named](std::string_view path) { named.emplace_back(path); });
    ASSERT_TRUE(SaveFile::Replace(dir / "b.csv", "b", reason)) << reason;
    EXPECT_FALSE(fs::exists(dir.Path() / leftover));
    EXPECT_EQ(named.size(), 2u);
    SaveFile::OnLeftoverRemoved(previous);
}

#endif  // __linux__

}  // namespace

}  // namespace quorrel
