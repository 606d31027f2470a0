/*
 * Resolves indirect menu texts on Windows by handing each "@" reference to the shell's
 * SHLoadIndirectString.
 */
#include "platform/IndirectString.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <shlwapi.h>
#include <string>
#include <windows.h>

namespace {

class ShellIndirectStringResolver : public IndirectStringResolver {
public:
    QString resolve(const QString& indirect) const override {
        // The shell copies any other text through unchanged; only references are asked for.
        if (!indirect.startsWith(QLatin1Char('@')))
            return QString();
        const std::wstring source = indirect.toStdWString();
        // A zero-filled buffer of 1024 characters; the size passed to the shell is a count of
        // characters, not bytes.
        wchar_t text[1024] = {};
        const HRESULT result =
            SHLoadIndirectString(source.c_str(), text, UINT(sizeof text / sizeof text[0]), nullptr);
        // A negative HRESULT means failure, which reads as no text rather than the raw reference.
        if (result < 0)
            return QString();
        return QString::fromWCharArray(text);
    }
};

} // namespace

std::shared_ptr<IndirectStringResolver> createSystemIndirectStringResolver() {
    return std::make_shared<ShellIndirectStringResolver>();
}
