// The forum's web addresses, every one on forumHost, and the page the browser pane shows when
// the forum is out of reach.
#pragma once

#include <QString>

// The build names the forum's host (the CMake cache variable forumHost), so that a forum can
// build the program for its own site.
#ifndef NAMECARD_FORUM_HOST
#error "NAMECARD_FORUM_HOST is not defined: the build takes it from the cache variable forumHost"
#endif

namespace ui {

// The default, a reserved name, sends no traffic to somebody else's site.
inline const QString forumHost = QStringLiteral(NAMECARD_FORUM_HOST);
inline const QString forumName = QStringLiteral("Tarnwick");
// The home page: no path and no closing slash.
inline const QString homePageUrl = QStringLiteral("http://") + forumHost;
inline const QString dailySignInUrl = homePageUrl + QStringLiteral("/hack.php?H_name=qiandao");
inline const QString homeAreaUrl = homePageUrl + QStringLiteral("/index.php?m=area");

// Shown in the browser pane instead of the browser's own error page (in whatever language the
// system has) when its home page, `address`, cannot be reached: the forum's name, the address,
// and 重试, which loads it again.
inline QString forumUnreachablePage(const QString& homePage) {
    const QString name = forumName.toHtmlEscaped();
    const QString address = homePage.toHtmlEscaped();
    return QStringLiteral(
               "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
               "<title>%1</title><style>"
               "body{margin:0;padding-top:40px;text-align:center;font-family:sans-serif;"
               "color:#333;background:#f5f7fa}"
               "h1{margin:0 0 12px;font-size:20px;color:#31599c}"
               "p{margin:6px 0;font-size:13px}"
               "a{color:#31599c}"
               "</style></head><body>"
               "<h1>%1</h1>"
               "<p>暂时无法打开论坛首页</p>"
               "<p id=\"address\">%2</p>"
               "<p><a id=\"retry\" href=\"%2\">重试</a></p>"
               "</body></html>")
        .arg(name, address);
}

}  // namespace ui
