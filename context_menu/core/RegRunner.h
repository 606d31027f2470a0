#pragma once

#include <QString>

// Every change to the registry goes through `reg`: "export" key file, "delete" key, "import" file.
// True when the tool exited with code 0; a failure is logged, and lastError() says it in words.
class RegRunner {
public:
    virtual ~RegRunner() = default;
    virtual bool runRegCommand(const QString& operation, const QString& primaryPath,
                               const QString& secondaryPath) = 0;
    // Why the last failed command failed, in words for the user.
    virtual QString lastError() const { return QStringLiteral("the registry tool reported an error"); }
};

// Runs the given program (the system's `reg`, or the sandbox's stand-in) as a child process.
class ProcessRegRunner : public RegRunner {
public:
    explicit ProcessRegRunner(const QString& program) : m_program(program) {}
    bool runRegCommand(const QString& operation, const QString& primaryPath,
                       const QString& secondaryPath) override;
    QString lastError() const override;

private:
    QString m_program;
    int m_lastExitCode = 0;
};
