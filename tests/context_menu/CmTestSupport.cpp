#include "CmTestSupport.h"

#include "AppConfig.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>

// ---------------------------------------------------------------- MapRegistry

namespace {

class MapKeyView : public RegistryKeyView {
public:
    MapKeyView(const MapRegistry* registry, const QString& path) : m_registry(registry), m_path(path) {}

    QStringList childGroups() const override {
        const auto it = m_registry->keys.constFind(current().toLower());
        return it == m_registry->keys.cend() ? QStringList() : it->children;
    }
    void beginGroup(const QString& name) override { m_groups.append(name); }
    void endGroup() override {
        if (!m_groups.isEmpty())
            m_groups.removeLast();
    }
    QString value(const QString& name) const override {
        const auto it = m_registry->keys.constFind(current().toLower());
        return it == m_registry->keys.cend() ? QString() : it->values.value(name.toLower());
    }

private:
    QString current() const {
        return m_groups.isEmpty() ? m_path : m_path + QLatin1Char('\\') + m_groups.join(QLatin1Char('\\'));
    }
    const MapRegistry* m_registry;
    QString m_path;
    QStringList m_groups;
};

} // namespace

MapRegistry::MapRegistry() { addKey(QStringLiteral("HKEY_CLASSES_ROOT")); }

void MapRegistry::addKey(const QString& path) {
    const QStringList parts = path.split(QLatin1Char('\\'));
    QString current;
    for (const QString& part : parts) {
        const QString parent = current;
        current = current.isEmpty() ? part : current + QLatin1Char('\\') + part;
        if (keys.contains(current.toLower()))
            continue;
        keys.insert(current.toLower(), Key());
        if (!parent.isEmpty())
            keys[parent.toLower()].children.append(part);
    }
}

void MapRegistry::setValue(const QString& keyPath, const QString& name, const QString& value) {
    addKey(keyPath);
    keys[keyPath.toLower()].values.insert(name.toLower(), value);
}

void MapRegistry::removeTree(const QString& path) {
    const QString lower = path.toLower();
    for (auto it = keys.begin(); it != keys.end();) {
        if (it.key() == lower || it.key().startsWith(lower + QLatin1Char('\\')))
            it = keys.erase(it);
        else
            ++it;
    }
    const int cut = path.lastIndexOf(QLatin1Char('\\'));
    if (cut > 0) {
        auto parent = keys.find(path.left(cut).toLower());
        if (parent != keys.end())
            parent->children.removeIf(
                [&](const QString& child) { return child.compare(path.mid(cut + 1), Qt::CaseInsensitive) == 0; });
    }
}

bool MapRegistry::hasKey(const QString& path) const { return keys.contains(path.toLower()); }

std::unique_ptr<RegistryKeyView> MapRegistry::open(const QString& keyPath) {
    return std::make_unique<MapKeyView>(this, keyPath);
}

// ---------------------------------------------------------------- LogCapture

namespace {

QMutex g_logMutex;
QList<QPair<QtMsgType, QString>> g_logLines;
QtMessageHandler g_previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    QMutexLocker lock(&g_logMutex);
    g_logLines.append({type, message});
}

} // namespace

LogCapture::LogCapture() {
    clear();
    g_previousHandler = qInstallMessageHandler(captureMessage);
}

LogCapture::~LogCapture() { qInstallMessageHandler(g_previousHandler); }

QList<QPair<QtMsgType, QString>> LogCapture::lines() const {
    QMutexLocker lock(&g_logMutex);
    return g_logLines;
}

bool LogCapture::has(QtMsgType type, const QString& text) const { return count(type, text) > 0; }

int LogCapture::count(QtMsgType type, const QString& text) const {
    int n = 0;
    for (const auto& line : lines()) {
        if (line.first == type && line.second == text)
            ++n;
    }
    return n;
}

void LogCapture::clear() {
    QMutexLocker lock(&g_logMutex);
    g_logLines.clear();
}

// ---------------------------------------------------------------- TestRoot

TestRoot::TestRoot() {
    QDir(m_dir.path()).mkpath(QStringLiteral("figures"));
    AppConfig::initializeFrom(m_dir.path());
}

void TestRoot::writeRules(const QByteArray& json) const {
    QFile file(filePath(QStringLiteral("rule.json")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write rule.json");
    file.write(json);
}

void TestRoot::makeStorage() const { QDir().mkpath(storage()); }

void TestRoot::writePair(const QString& baseName, const QString& infoText, const QByteArray& regContent) const {
    makeStorage();
    QFile info(storage() + QLatin1Char('/') + baseName + QLatin1String(".txt"));
    if (!info.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write info file");
    info.write(infoText.toUtf8());
    if (regContent.isEmpty())
        return;
    QFile reg(storage() + QLatin1Char('/') + baseName + QLatin1String(".reg"));
    if (!reg.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write export file");
    reg.write(regContent);
}

// ---------------------------------------------------------------- FakeReg

FakeReg::FakeReg() {
    qputenv("OLVEX_FAKE_REG_LOG", QFile::encodeName(m_dir.filePath(QStringLiteral("calls.log"))));
    qputenv("OLVEX_FAKE_REG_PLAN", QFile::encodeName(m_dir.filePath(QStringLiteral("plan.txt"))));
    qunsetenv("OLVEX_FAKE_REG_DELEGATE");
}

FakeReg::~FakeReg() {
    // A newer fake may already have taken over the environment.
    if (qEnvironmentVariable("OLVEX_FAKE_REG_LOG") != m_dir.filePath(QStringLiteral("calls.log")))
        return;
    qunsetenv("OLVEX_FAKE_REG_LOG");
    qunsetenv("OLVEX_FAKE_REG_PLAN");
    qunsetenv("OLVEX_FAKE_REG_DELEGATE");
}

QString FakeReg::program() const { return QStringLiteral(REG_FAKE_PATH); }

void FakeReg::plan(const QString& operation, int nth, const QString& action) {
    QFile file(m_dir.filePath(QStringLiteral("plan.txt")));
    if (!file.open(QIODevice::Append | QIODevice::Text))
        qFatal("cannot write plan");
    file.write(QStringLiteral("%1 %2 %3\n").arg(operation).arg(nth).arg(action).toUtf8());
}

void FakeReg::delegateTo(const QString& program) { qputenv("OLVEX_FAKE_REG_DELEGATE", QFile::encodeName(program)); }

QList<QStringList> FakeReg::calls() const {
    QList<QStringList> out;
    QFile file(m_dir.filePath(QStringLiteral("calls.log")));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    while (!file.atEnd()) {
        const QJsonArray args = QJsonDocument::fromJson(file.readLine()).array();
        QStringList call;
        for (const QJsonValue& arg : args)
            call.append(arg.toString());
        out.append(call);
    }
    return out;
}

QStringList FakeReg::operations() const {
    QStringList ops;
    for (const QStringList& call : calls())
        ops.append(call.value(0));
    return ops;
}

// ---------------------------------------------------------------- helpers

std::unique_ptr<ContextMenuWidget> makePage(const std::shared_ptr<RegistryReader>& registry,
                                            const PageOptions& options) {
    ContextMenuDeps deps;
    deps.registry = registry;
    const bool admin = options.admin;
    deps.isAdmin = [admin] { return admin; };
    deps.regProgram =
        options.regProgram.isEmpty() ? QDir(QStringLiteral(OLVEX_TOOLS_DIR)).filePath(QStringLiteral("reg"))
                                     : options.regProgram;
    return std::make_unique<ContextMenuWidget>(deps);
}

QByteArray exportText(const QString& keyPath) {
    return QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n[%1]\r\n@=\"x\"\r\n\r\n").arg(keyPath).toUtf8();
}

QStringList filesIn(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    return names;
}
