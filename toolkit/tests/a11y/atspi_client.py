# A real assistive-technology client for the tests: finds the application by name on the desktop and
# prints its tree, one node a line: depth, role number, name, state numbers, action names. With a second
# argument it then performs the first action of the first node of that name.
import sys

import pyatspi

name = sys.argv[1]
act_on = sys.argv[2] if len(sys.argv) > 2 else None


def walk(node, depth, found):
    states = sorted(int(s) for s in node.getState().getStates())
    try:
        action = node.queryAction()
        actions = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        actions = []
    print("%d|%d|%s|%s|%s" % (depth, int(node.getRole()), node.name,
                              ",".join(map(str, states)), ",".join(actions)))
    if act_on is not None and node.name == act_on and not found:
        found.append(node)
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), depth + 1, found)


desktop = pyatspi.Registry.getDesktop(0)
for i in range(desktop.childCount):
    app = desktop.getChildAtIndex(i)
    if app is not None and app.name == name:
        found = []
        walk(app, 0, found)
        if found:
            ok = found[0].queryAction().doAction(0)
            print("action:%s" % ok)
        sys.exit(0)
print("not found among: %s" % [desktop.getChildAtIndex(i).name for i in range(desktop.childCount)])
sys.exit(1)
