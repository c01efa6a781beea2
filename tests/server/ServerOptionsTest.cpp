// namecard-server's settings: each from an option or from its NAMECARD_ variable, the option
// winning, and a wrong value named by where it was written.
#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QStringList>

#include "server/ServerOptions.h"

namespace {

using server::ParsedOptions;
using server::parseServerOptions;

// Splits each assignment at its first '=', so a value may itself contain '='. An empty value such
// as "NAMECARD_LISTEN=" is inserted as an empty string rather than left out.
QProcessEnvironment environmentOf(const QStringList& assignments) {
    QProcessEnvironment environment;
    for (const QString& assignment : assignments) {
        const qsizetype equals = assignment.indexOf(u'=');
        environment.insert(assignment.left(equals), assignment.mid(equals + 1));
    }
    return environment;
}

// The program name is prepended as the first argument. The environment defaults to empty, so the
// real process's variables never reach the parser.
ParsedOptions parse(const QStringList& options, const QStringList& assignments = {}) {
    return parseServerOptions(QStringList{QStringLiteral("namecard-server")} + options,
                              environmentOf(assignments));
}

TEST(ServerOptions, DefaultsWithNeitherOptionNorVariable) {
    const ParsedOptions parsed = parse({});
    ASSERT_TRUE(parsed.options);
    EXPECT_EQ(parsed.options->host, "127.0.0.1");
    EXPECT_EQ(parsed.options->port, 8080);
    EXPECT_EQ(parsed.options->avatarRoot, "");
    EXPECT_EQ(parsed.options->urlKeyFile, "");
    EXPECT_TRUE(parsed.options->accessLog);
    // Threads are only required to be at least 1, not a fixed count.
    EXPECT_GE(parsed.options->threads, 1);
}

struct PrecedenceCase {
    QStringList options;
    QStringList environment;
    std::string host;
    unsigned short port;
    int threads;
    std::string avatarRoot;
    std::string urlKeyFile;
};

TEST(ServerOptions, AnOptionWinsOverItsVariable) {
    // A listen address in brackets, such as "[::1]:81", gives its host without the brackets.
    const PrecedenceCase cases[] = {
        // from the environment alone
        {{},
         {"NAMECARD_LISTEN=0.0.0.0:9000", "NAMECARD_THREADS=3", "NAMECARD_AVATAR_ROOT=/avatars",
          "NAMECARD_URL_KEY_FILE=/keys/url"},
         "0.0.0.0",
         9000,
         3,
         "/avatars",
         "/keys/url"},
        // options alone
        {{"--listen", "[::1]:81", "--threads", "2", "--avatar-root", "/a", "--url-key", "/k"},
         {},
         "::1",
         81,
         2,
         "/a",
         "/k"},
        // both: each option wins over its own variable, the others still count
        {{"--listen", "127.0.0.1:8081", "--threads", "1"},
         {"NAMECARD_LISTEN=0.0.0.0:9000", "NAMECARD_THREADS=3", "NAMECARD_AVATAR_ROOT=/avatars",
          "NAMECARD_URL_KEY_FILE=/keys/url"},
         "127.0.0.1",
         8081,
         1,
         "/avatars",
         "/keys/url"},
        // an empty variable is unset, as an unfilled field of a container's settings
        {{"--threads", "2"},
         {"NAMECARD_LISTEN=", "NAMECARD_AVATAR_ROOT=", "NAMECARD_THREADS="},
         "127.0.0.1",
         8080,
         2,
         "",
         ""},
    };
    for (const PrecedenceCase& c : cases) {
        // Labels any failure with both the options and the variables of the case.
        SCOPED_TRACE(c.options.join(u' ').toStdString() + " | " +
                     c.environment.join(u' ').toStdString());
        const ParsedOptions parsed = parse(c.options, c.environment);
        // When options is empty, text holds the message that explains why.
        ASSERT_TRUE(parsed.options) << parsed.text.toStdString();
        EXPECT_EQ(parsed.options->host, c.host);
        EXPECT_EQ(parsed.options->port, c.port);
        EXPECT_EQ(parsed.options->threads, c.threads);
        EXPECT_EQ(parsed.options->avatarRoot, c.avatarRoot);
        EXPECT_EQ(parsed.options->urlKeyFile, c.urlKeyFile);
    }
}

TEST(ServerOptions, EveryLimitHasItsVariable) {
    const ParsedOptions parsed = parse(
        {}, {"NAMECARD_PUBLIC_URL=https://cards.example/", "NAMECARD_MAX_AGE=60",
             "NAMECARD_MAX_UPLOAD=1000", "NAMECARD_MAX_BODY_MEMORY=2000",
             "NAMECARD_MAX_AVATAR_PIXELS=3000", "NAMECARD_MAX_CONNECTIONS=4",
             "NAMECARD_MAX_QUEUE=5", "NAMECARD_UPLOAD_THREADS=6", "NAMECARD_MAX_UPLOAD_QUEUE=7",
             "NAMECARD_READ_TIMEOUT=1.5", "NAMECARD_WRITE_TIMEOUT=2", "NAMECARD_IDLE_TIMEOUT=3",
             "NAMECARD_PNG=small", "NAMECARD_NO_ACCESS_LOG=1"});
    ASSERT_TRUE(parsed.options) << parsed.text.toStdString();
    const server::ServerOptions& o = *parsed.options;
    EXPECT_EQ(o.publicUrl, "https://cards.example/");
    EXPECT_EQ(o.maxAgeSeconds, 60);
    EXPECT_EQ(o.maxUploadBytes, 1000u);
    EXPECT_EQ(o.maxBodyMemoryBytes, 2000u);
    EXPECT_EQ(o.maxAvatarPixels, 3000u);
    EXPECT_EQ(o.maxConnections, 4);
    EXPECT_EQ(o.maxQueuedRenders, 5);
    EXPECT_EQ(o.uploadThreads, 6);
    EXPECT_EQ(o.maxQueuedUploads, 7);
    EXPECT_EQ(o.readTimeout.count(), 1500);
    EXPECT_EQ(o.writeTimeout.count(), 2000);
    EXPECT_EQ(o.idleTimeout.count(), 3000);
    EXPECT_EQ(o.png, server::PngEncoding::Small);
    EXPECT_FALSE(o.accessLog);
}

TEST(ServerOptions, AnOptionWinsForTheLimitsToo) {
    // Each option replaces only its own variable, the limits as well as the address.
    const ParsedOptions parsed =
        parse({"--max-queue", "9", "--png", "fast", "--read-timeout", "4"},
              {"NAMECARD_MAX_QUEUE=5", "NAMECARD_PNG=small", "NAMECARD_READ_TIMEOUT=1"});
    ASSERT_TRUE(parsed.options) << parsed.text.toStdString();
    EXPECT_EQ(parsed.options->maxQueuedRenders, 9);
    EXPECT_EQ(parsed.options->png, server::PngEncoding::Fast);
    EXPECT_EQ(parsed.options->readTimeout.count(), 4000);
}

struct SwitchCase {
    QStringList options;
    QString variable;  // NAMECARD_NO_ACCESS_LOG's value
    bool valid;
    bool accessLog;
};

TEST(ServerOptions, TheAccessLogSwitch) {
    // 1, true and yes turn the log off; 0, false, no and empty leave it on. "maybe" is refused,
    // and --no-access-log wins over a variable of 0.
    const SwitchCase cases[] = {
        {{}, "1", true, false}, {{}, "true", true, false},  {{}, "yes", true, false},
        {{}, "0", true, true},  {{}, "false", true, true},  {{}, "no", true, true},
        {{}, "", true, true},   {{}, "maybe", false, true}, {{"--no-access-log"}, "0", true, false},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString() +
                     " NAMECARD_NO_ACCESS_LOG=" + c.variable.toStdString());
        const ParsedOptions parsed =
            parse(c.options, {QStringLiteral("NAMECARD_NO_ACCESS_LOG=") + c.variable});
        ASSERT_EQ(bool(parsed.options), c.valid) << parsed.text.toStdString();
        if (c.valid) {
            EXPECT_EQ(parsed.options->accessLog, c.accessLog);
        } else {
            // A refused value gives exit code 2.
            EXPECT_EQ(parsed.exitCode, 2);
        }
    }
}

struct RefusalCase {
    QStringList options;
    QStringList environment;
    QString message;  // what the usage error names
};

TEST(ServerOptions, AWrongValueIsNamedWhereItWasWritten) {
    // Messages are checked with contains, so only the naming and the wanted form are fixed. A bad
    // --threads is refused even though NAMECARD_THREADS holds a valid value: the variable does not
    // stand in for a wrong option.
    const RefusalCase cases[] = {
        {{}, {"NAMECARD_THREADS=many"}, "NAMECARD_THREADS wants a number from 1"},
        {{"--threads", "0"}, {"NAMECARD_THREADS=2"}, "--threads wants a number from 1"},
        {{}, {"NAMECARD_LISTEN=8080"}, "NAMECARD_LISTEN wants HOST:PORT, not 8080"},
        {{}, {"NAMECARD_MAX_UPLOAD_QUEUE=-1"}, "NAMECARD_MAX_UPLOAD_QUEUE wants a number from 1"},
        {{}, {"NAMECARD_IDLE_TIMEOUT=0"}, "NAMECARD_IDLE_TIMEOUT wants a number of seconds"},
        {{}, {"NAMECARD_PNG=tiny"}, "NAMECARD_PNG wants fast or small"},
        {{"--png", "tiny"}, {}, "--png wants fast or small"},
        {{}, {"NAMECARD_MAX_AGE=soon"}, "NAMECARD_MAX_AGE wants a number of seconds"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const ParsedOptions parsed = parse(c.options, c.environment);
        EXPECT_FALSE(parsed.options);
        EXPECT_EQ(parsed.exitCode, 2);
        EXPECT_TRUE(parsed.text.contains(c.message)) << parsed.text.toStdString();
    }
}

TEST(ServerOptions, AWrongVariableIsHarmlessWhenTheOptionIsGiven) {
    // The variable's bad value raises no error once the option is given.
    const ParsedOptions parsed = parse({"--threads", "2"}, {"NAMECARD_THREADS=many"});
    ASSERT_TRUE(parsed.options) << parsed.text.toStdString();
    EXPECT_EQ(parsed.options->threads, 2);
}

TEST(ServerOptions, TheHealthCheckServesNothing) {
    // The health check is taken before the bad variable is read, and it gives exit code 0 with no
    // options to serve.
    const ParsedOptions parsed =
        parse({"--health-check", "http://127.0.0.1:8080/healthz"}, {"NAMECARD_THREADS=many"});
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.exitCode, 0);
    EXPECT_EQ(parsed.healthCheckUrl, "http://127.0.0.1:8080/healthz");
}

TEST(ServerOptions, TheHelpNamesTheVariables) {
    // The help text must name both the variables and the options.
    const ParsedOptions parsed = parse({"--help"});
    EXPECT_TRUE(parsed.text.contains(QStringLiteral("NAMECARD_URL_KEY_FILE")));
    EXPECT_TRUE(parsed.text.contains(QStringLiteral("--health-check")));
}

}  // namespace
