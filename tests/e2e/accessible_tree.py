"""Reads the real program's accessibility tree through AT-SPI, as a screen reader does, and
checks the role and name of every control a person needs to hear. With --typed TEXT, also
that the card preview's description names the nickname TEXT."""
import argparse
import sys
import time

import pyatspi

# (role, name) that must stand in the window's tree.
EXPECTED = [
    ("frame", "Tarnwick个性名片制作工具  BY:zelk0731"),
    ("text", "论坛昵称"),
    ("text", "论坛名称"),
    ("text", "论坛职位"),
    ("text", "联系QQ"),
    ("text", "个性签名"),
    ("text", "头像图片"),
    ("combo box", "名片模版"),
    ("push button", "生成制作名片"),
    ("push button", "选择个性头像"),
    ("link", "技术论坛"),
    ("link", "每日签到"),
    ("link", "家园门户"),
    ("label", "名片设置"),
    ("label", "关于本程序"),
    ("label", "本程序仅供学习交流研究"),
    ("image", "名片预览"),
    # The page in the browser pane, Chromium's own tree: here the note that the forum cannot
    # be reached, its heading and its link.
    ("heading", "Tarnwick"),
    ("link", "重试"),
]


def nodes(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from nodes(child)


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "namecard":
            return app
    return None


def read_tree():
    app = program()
    if app is None:
        return []
    return [(n.getRoleName(), n.name, n.description) for n in nodes(app)]


def missing(tree):
    seen = {(role, name) for role, name, _ in tree}
    return [want for want in EXPECTED if want not in seen]


def preview_description(tree):
    return next((d for role, name, d in tree if (role, name) == ("image", "名片预览")), "")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--typed", default=None)
    parser.add_argument("--seconds", type=float, default=30)
    args = parser.parse_args()
    deadline = time.monotonic() + args.seconds
    while True:
        tree = read_tree()
        lacking = missing(tree)
        described = args.typed is None or f"论坛昵称：{args.typed}" in preview_description(tree)
        if not lacking and described:
            return 0
        if time.monotonic() > deadline:
            break
        time.sleep(0.5)
    for role, name, description in tree:
        print(f"  {role!r} {name!r} {description!r}", file=sys.stderr)
    for role, name in lacking:
        print(f"FAIL: no {role} named {name!r} in the accessibility tree", file=sys.stderr)
    if not described:
        print(f"FAIL: the preview's description does not name {args.typed!r}: "
              f"{preview_description(tree)!r}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
