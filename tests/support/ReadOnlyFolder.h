// A folder that refuses writing, even to root: a read-only file system mounted over it when the
// test runs as root, else the folder and its files without write permission. Put back as it
// was at the end of the scope.
#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(const QString& folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Makes the folder read-only, holding file `name` with `bytes` when a name is given; false
    // when that is impossible here (then the test has nothing to check).
    bool make(const QString& name = QString(), const QByteArray& bytes = QByteArray());

    // Whether the folder refuses writing through its file system (root) rather than through
    // permission bits: the two give a user different reasons.
    bool isReadOnlyFileSystem() const { return mounted_; }

  private:
    QByteArray folder_;
    bool mounted_ = false;
    bool locked_ = false;
};

}  // namespace testsupport
