#pragma once

#include "MapRegistry.h"
#include "TestSupport.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>

// The scripted fake `reg` tool (tests/fakes/reg_fake.cpp), pointed at a temporary working folder.
class FakeReg {
public:
    FakeReg();
    ~FakeReg();
    QString program() const;
    void plan(const QString& operation, int nth, const QString& action);
    void delegateTo(const QString& program);
    QList<QStringList> calls() const;
    QStringList operations() const;

private:
    QTemporaryDir m_dir;
};

// A minimal export of one key in the form the sandbox's tool writes (UTF-8 is accepted on import).
QByteArray exportText(const QString& keyPath);

QStringList filesIn(const QString& folder);
