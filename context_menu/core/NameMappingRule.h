#pragma once

#include <QRegularExpression>
#include <QString>

// One name mapping of rule.json: every raw name the pattern matches is listed under `name`.
struct NameMappingRule {
    QRegularExpression regex;
    QString name;
};
