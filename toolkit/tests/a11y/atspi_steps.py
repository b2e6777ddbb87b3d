# A real assistive-technology client that does what its arguments say, in order, and prints one line per
# result, so a test can drive an application the way a screen reader would:
#   listen=TYPE[,TYPE...]   report these events from now on ("object:state-changed", "focus:", ...)
#   pump=SECONDS            let events arrive for that long
#   info=SEL                name, description, role, states, interfaces and screen extents
#   text=SEL                the text through the Text interface
#   value=SEL=NUMBER        set the current value through the Value interface
#   focus=SEL               Component.GrabFocus
#   do=SEL=ACTION           perform the action of that name
#   settext=SEL=TEXT        EditableText.SetTextContents
#   until=SEL=STATE         wait (up to 10 s) until the node has that state number
# A selector SEL is a node name, or "role:NUMBER:K", the K-th node (from 0) of that role in tree order.
# Lines: "event|TYPE|SOURCE NAME|SOURCE ROLE|DETAIL1|DETAIL2|DATA", "info|SEL|...", "text|SEL|TEXT", ...
import sys
import time

import pyatspi
from gi.repository import GLib

app_name = sys.argv[1]
steps = sys.argv[2:]


def out(*fields):
    print("|".join(str(f) for f in fields), flush=True)


def find_app():
    end = time.monotonic() + 20
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == app_name:
                return app
        time.sleep(0.2)
    out("error", "application not found")
    sys.exit(1)


def nodes(node):
    node.clearCache()
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from nodes(child)


def select(app, sel):
    end = time.monotonic() + 10
    while time.monotonic() < end:
        pump(0.05)
        if sel.startswith("role:"):
            _, role, k = sel.split(":")
            found = [n for n in nodes(app) if int(n.getRole()) == int(role)]
            if len(found) > int(k):
                return found[int(k)]
        else:
            for n in nodes(app):
                if n.name == sel:
                    return n
    out("error", "no node " + sel)
    sys.exit(1)


def pump(seconds):
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            break
        time.sleep(0.01)


def on_event(event):
    try:
        source = event.source.name
        role = int(event.source.getRole())
    except Exception:  # the source may be gone by now
        source, role = "?", -1
    data = event.any_data
    if event.type.endswith("accessible-value"):
        # The event says that the value moved; the client reads the new one, as screen readers do.
        try:
            data = "value:%g" % event.source.queryValue().currentValue
        except Exception:
            data = "value:?"
    elif isinstance(data, pyatspi.Accessible):
        try:
            data = "ref:" + str(data.name)
        except Exception:  # a removed child no longer answers
            data = "ref:gone"
    out("event", event.type, source, role, event.detail1, event.detail2, data)


def states(node):
    return ",".join(str(int(s)) for s in sorted(node.getState().getStates()))


app = find_app()
for step in steps:
    what, _, rest = step.partition("=")
    if what == "listen":
        pyatspi.Registry.registerEventListener(on_event, *rest.split(","))
        out("listening", rest)
    elif what == "pump":
        pump(float(rest))
    elif what == "info":
        n = select(app, rest)
        extents = n.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        out("info", rest, n.name, n.description, int(n.getRole()), states(n),
            ",".join(n.get_interfaces()),
            "%d,%d,%d,%d" % (extents.x, extents.y, extents.width, extents.height))
    elif what == "text":
        n = select(app, rest)
        t = n.queryText()
        out("text", rest, t.characterCount, t.getText(0, -1))
    elif what == "value":
        sel, _, number = rest.partition("=")
        n = select(app, sel)
        n.queryValue().currentValue = float(number)
        out("value-set", sel, number)
    elif what == "focus":
        n = select(app, rest)
        out("focus", rest, n.queryComponent().grabFocus())
    elif what == "do":
        sel, _, name = rest.partition("=")
        n = select(app, sel)
        action = n.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        out("do", sel, name, action.doAction(names.index(name)) if name in names else "missing")
    elif what == "settext":
        sel, _, text = rest.partition("=")
        n = select(app, sel)
        out("settext", sel, n.queryEditableText().setTextContents(text))
    elif what == "until":
        sel, _, state = rest.partition("=")
        end = time.monotonic() + 10
        n = select(app, sel)
        while int(state) not in [int(s) for s in n.getState().getStates()] and time.monotonic() < end:
            pump(0.1)
            n.clearCache()
        out("until", sel, state, states(n))
    else:
        out("error", "unknown step " + step)
        sys.exit(2)
