// libFuzzer entry for the service's request-to-card path: the query of GET /card.png, the
// multipart body of POST /card, and the avatar's name looked up in an avatar folder that has
// ways out planted in it. Input: the query, a newline, the Content-Type, a newline, the body.
// Besides what the sanitizers catch, a crash is: a file opened outside the folder, a form part
// that points outside the body, or fields that break their own rules.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/request/AvatarFile.h"
#include "server/request/CardForm.h"
#include "server/request/CardQuery.h"
#include "server/request/EntityTag.h"

namespace {

std::string folderPath;
int folderFd = -1;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "card request: %s\n", what);
    std::abort();
}

void plant(const std::string& top) {
    const std::string folder = top + "/avatars";
    if (mkdir(folder.c_str(), 0700) != 0 || mkdir((folder + "/sub").c_str(), 0700) != 0 ||
        mkdir((top + "/outside").c_str(), 0700) != 0) {
        fail("cannot make the avatar folder");
    }
    const int secret = open((top + "/outside/secret").c_str(), O_CREAT | O_WRONLY, 0600);
    const int inside = open((folder + "/sub/a.gif").c_str(), O_CREAT | O_WRONLY, 0600);
    close(secret);
    close(inside);
    if (symlink("../outside/secret", (folder + "/up").c_str()) != 0 ||
        symlink((top + "/outside").c_str(), (folder + "/abs").c_str()) != 0 ||
        symlink("sub/a.gif", (folder + "/in").c_str()) != 0 ||
        symlink("..", (folder + "/sub/parent").c_str()) != 0) {
        fail("cannot plant the links");
    }
}

void checkFields(const server::CardFields& fields) {
    if (fields.templateNumber < 1 || fields.templateNumber > assets::templateCount) {
        fail("template out of range");
    }
    for (const std::string& text : fields.texts) {
        if (text.size() > server::maxTextBytes || !server::isValidUtf8(text) ||
            server::hasControlCharacter(text)) {
            fail("a text that breaks the rules was taken");
        }
    }
    if (server::avatarPathProblem(fields.avatar)) {
        fail("an avatar path that breaks the rules was taken");
    }
}

// The file opened must lie inside the folder, whatever the name said.
void checkOpened(const server::OpenedAvatar& avatar) {
    if (avatar.lookup != server::AvatarLookup::Opened) {
        return;
    }
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(avatar.fd.fd());
    const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
    if (length <= 0) {
        fail("cannot read where the avatar lies");
    }
    const std::string where(path, static_cast<std::size_t>(length));
    if (where != folderPath && where.compare(0, folderPath.size() + 1, folderPath + "/") != 0) {
        fail("an avatar was opened outside the folder");
    }
}

std::string_view nextLine(std::string_view& input) {
    const std::size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char top[] = "/tmp/namecard-fuzz-XXXXXX";
    if (!mkdtemp(top)) {
        fail("cannot make a folder");
    }
    plant(top);
    folderPath = std::string(top) + "/avatars";
    folderFd = open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        fail("cannot open the avatar folder");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view query = nextLine(input);
    const std::string_view contentType = nextLine(input);
    const std::string_view body = input;

    const server::ParsedCard card = server::parseCardQuery(query);
    if (card.ok()) {
        checkFields(card.fields);
        if (!card.fields.avatar.empty()) {
            checkOpened(server::openAvatar(folderFd, card.fields.avatar));
        }
        const std::string tag = server::cardEntityTag(card.fields, card.format, "id", "1.0");
        if (!server::ifNoneMatchHolds(tag, tag) || !server::ifNoneMatchHolds("W/" + tag, tag)) {
            fail("a tag does not match itself");
        }
        server::ifNoneMatchHolds(query, tag);
    }

    const server::ParsedUpload upload = server::parseCardUpload(contentType, body);
    if (upload.card.ok()) {
        checkFields(upload.card.fields);
        if (upload.avatar &&
            (upload.avatar->data() < body.data() ||
             upload.avatar->data() + upload.avatar->size() > body.data() + body.size())) {
            fail("the avatar's bytes lie outside the body");
        }
    }
    return 0;
}
