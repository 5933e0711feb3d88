/*
 * Turns a downloaded package into a running updater in two calls. UnpackVerifiedPackage opens the
 * package once, checks the signature on that descriptor and hands the same descriptor to a tar
 * child process. StartUpdater later finds the result by path, so it checks the folders and the
 * program again before it starts anything. The two share no state but the folder layout that
 * UnpackFolder builds, and must run in that order.
 */
#include "update/PatchInstaller.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "update/PackageSignature.h"
#include "update/UniqueFd.h"
#include "update/UpdateChecker.h"
#include "update/UpdateVersion.h"

extern char** environ;

namespace {

// A plain file of this user's, opened for reading without following a link.
UniqueFd OpenOwnFile(const std::string& path) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a link. Type and owner are
    // then read from the open descriptor, so they describe the file that will be read, even if the
    // path is changed meanwhile.
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!fd || fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) return {};
    return fd;
}

bool ReadSignature(const std::string& path, std::string& signature) {
    const UniqueFd fd = OpenOwnFile(path);
    if (!fd) return false;
    char block[4096];
    for (;;) {
        const ssize_t n = read(fd.Get(), block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        signature.append(block, static_cast<size_t>(n));
        // Checked after each block, so a huge file is given up early: four full blocks make 16384
        // bytes and still pass, one byte more is refused. An empty file gives true with an empty
        // signature, which VerifyPackageSignature then rejects.
        if (signature.size() > CUpdateChecker::kMaxSignatureBytes) return false;
    }
}

// tar reads the archive from the given descriptor as its standard input; true when it unpacked it all.
bool Untar(int archive, const std::string& folder) {
    const auto tar = platform::FindProgram("tar");
    // The child shares this descriptor's position, so it has to stand at the start before tar
    // reads.
    if (!tar || lseek(archive, 0, SEEK_SET) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The archive was opened close-on-exec; the copy made as standard input does not carry that
    // flag and so reaches tar.
    posix_spawn_file_actions_adddup2(&actions, archive, STDIN_FILENO);
    // No shell is involved, so a folder name with spaces stays one argument. --no-overwrite-dir
    // keeps an archive entry for the folder itself from changing the 0700 mode it was given.
    std::vector<std::string> arguments = {*tar,
                                          "-x",
                                          "-f",
                                          "-",
                                          "-C",
                                          folder,
                                          "--no-same-owner",
                                          "--no-same-permissions",
                                          "--no-overwrite-dir"};
    // These pointers lead into the strings of `arguments`, which must stay unchanged until the
    // spawn has returned.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, tar->c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string UnpackFolder(const std::string& downloadFolder) {
    return downloadFolder + "/" + kUnpackFolderName;
}

}  // namespace

bool MakePrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    // lstat looks at the path itself, so a link to a folder is refused instead of followed.
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return false;
    // An existing folder with mode 0755 has 055 left under the mask and is set to 0700; one with
    // 0700 leaves 0 and needs no chmod.
    return (info.st_mode & 077) == 0 || chmod(path.c_str(), 0700) == 0;
}

PatchStep UnpackVerifiedPackage(const std::string& downloadFolder, const std::string& publicKeyPath) {
    if (!MakePrivateFolder(downloadFolder)) return PatchStep::NoPackage;
    const UniqueFd package = OpenOwnFile(downloadFolder + "/" + CUpdateChecker::kPackageName);
    std::string signature;
    if (!package || !ReadSignature(downloadFolder + "/" + CUpdateChecker::kSignatureName, signature))
        return PatchStep::NoPackage;
    if (!VerifyPackageSignature(package.Get(), signature, publicKeyPath)) return PatchStep::BadSignature;
    const std::string folder = UnpackFolder(downloadFolder);
    std::error_code error;
    // A folder that does not exist is no error here. Emptying it first also keeps an updater from
    // an earlier package from being started when the new one brings none.
    std::filesystem::remove_all(folder, error);  // an earlier attempt's files go
    if (error || !MakePrivateFolder(folder)) return PatchStep::UnpackFailed;
    return Untar(package.Get(), folder) ? PatchStep::Done : PatchStep::UnpackFailed;
}

std::vector<std::string> UpdaterArguments(const std::string& updaterPath, pid_t programId,
                                          const std::string& notifySocket, const std::string& programFolder) {
    std::string folder = programFolder;
    // `/opt/app//` becomes `/opt/app`, while a lone `/` stays as it is.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return {updaterPath, std::to_string(programId), notifySocket, kOwnVersion, folder};
}

PatchStep StartUpdater(const std::string& downloadFolder, const std::string& notifySocket,
                       const std::string& programFolder, platform::StartedProcess& started) {
    const std::string folder = UnpackFolder(downloadFolder);
    const std::string updater = folder + "/" + kUpdaterName;
    struct stat info {};
    // Only a folder of this user's own can hold what runs.
    if (!MakePrivateFolder(downloadFolder) || !MakePrivateFolder(folder) ||
        lstat(updater.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & S_IXUSR) == 0)
        return PatchStep::NoUpdater;
    platform::ProcessStart start;
    start.argv = UpdaterArguments(updater, getpid(), notifySocket, programFolder);
    start.workingFolder = programFolder;
    // StartProcess gives 0 for success; the handles in `started` are then the caller's to close.
    return platform::StartProcess(start, started) == 0 ? PatchStep::Done : PatchStep::StartFailed;
}
