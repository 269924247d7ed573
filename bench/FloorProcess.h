#pragma once
// The floor of a Qt benchmark figure runs as a separate small process of the same program, on a
// core of its own where the machine has four or more; it prints its one figure.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <string>
#include <thread>

namespace harlune::bench {

// Runs program with the arguments and returns the number it printed.
inline double RunFloorProcess(const QString& program, QStringList arguments) {
  QString command = program;
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores >= 4 && !QStandardPaths::findExecutable(QStringLiteral("taskset")).isEmpty()) {
    arguments = QStringList{QStringLiteral("-c"), QString::number(cores - 1), program} + arguments;
    command = QStringLiteral("taskset");
  }
  QProcess process;
  process.start(command, arguments);
  if (!process.waitForFinished(120'000) || process.exitCode() != 0)
    throw std::runtime_error("the floor process failed: " + process.readAllStandardError().toStdString());
  return process.readAllStandardOutput().trimmed().toDouble();
}

}  // namespace harlune::bench
