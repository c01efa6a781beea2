// What the browser pane shows when the process that ran its page has died (a page that ran out
// of memory, say): a short note in Chinese and 重新加载, which loads the page again.
#pragma once

#include <QString>
#include <QUrl>

namespace toolkit {

inline QString crashedPage(const QUrl& page) {
    const QString address = QString::fromLatin1(page.toEncoded()).toHtmlEscaped();
    return QStringLiteral(
               "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
               "<title>网页已停止运行</title><style>"
               "body{margin:0;padding-top:40px;text-align:center;font-family:sans-serif;"
               "color:#333;background:#f5f7fa}"
               "h1{margin:0 0 12px;font-size:18px}p{margin:6px 0;font-size:13px}"
               "a{color:#31599c}"
               "</style></head><body>"
               "<h1>网页已停止运行</h1>"
               "<p>显示此网页的进程意外结束了。</p>"
               "<p><a id=\"reload\" href=\"%1\">重新加载</a></p>"
               "</body></html>")
        .arg(address);
}

}  // namespace toolkit
