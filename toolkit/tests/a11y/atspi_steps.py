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
#   walk                    every node of the application in tree order: role, name, states, actions,
#                           screen extents
#   objects                 every node of the application in tree order: role, name, object path
# A selector SEL is a node name, or "role:NUMBER:K", the K-th node (from 0) of that role in tree order.
# Lines: "event|TYPE|SOURCE NAME|SOURCE ROLE|DETAIL1|DETAIL2|DATA", "info|SEL|...", "text|SEL|TEXT", ...,
# "node|ROLE|NAME|STATES|ACTIONS|X,Y,W,H", "object|ROLE|NAME|PATH". The lines of value, focus, do and
# settext end with the client's monotonic clock in seconds just before the call, so a test can time what
# the call brought about.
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


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return ""
    return ",".join(action.getName(i) for i in range(action.nActions))


def extents(node):
    try:
        e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except NotImplementedError:
        return ""
    return "%d,%d,%d,%d" % (e.x, e.y, e.width, e.height)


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
        at = time.monotonic()
        n.queryValue().currentValue = float(number)
        out("value-set", sel, number, "%.6f" % at)
    elif what == "focus":
        n = select(app, rest)
        component = n.queryComponent()
        at = time.monotonic()
        out("focus", rest, component.grabFocus(), "%.6f" % at)
    elif what == "do":
        sel, _, name = rest.partition("=")
        n = select(app, sel)
        action = n.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        at = time.monotonic()
        out("do", sel, name, action.doAction(names.index(name)) if name in names else "missing", "%.6f" % at)
    elif what == "settext":
        sel, _, text = rest.partition("=")
        n = select(app, sel)
        at = time.monotonic()
        out("settext", sel, n.queryEditableText().setTextContents(text), "%.6f" % at)
    elif what == "until":
        sel, _, state = rest.partition("=")
        end = time.monotonic() + 10
        n = select(app, sel)
        while int(state) not in [int(s) for s in n.getState().getStates()] and time.monotonic() < end:
            pump(0.1)
            n.clearCache()
        out("until", sel, state, states(n))
    elif what in ("walk", "objects"):
        if what == "walk":
            def fields(n):
                return ("node", int(n.getRole()), n.name, states(n), actions(n), extents(n))
        else:
            def fields(n):
                return ("object", int(n.getRole()), n.name, n.path)
        # A node that goes while the walk reads it (the tree changed meanwhile) starts the walk again.
        lines = None
        for attempt in range(10):
            try:
                lines = [fields(n) for n in nodes(app)]
                break
            except Exception as e:  # pyatspi raises its own kinds for a node that has gone
                out("walk-again", type(e).__name__)
                pump(0.1)
        if lines is None:
            out("error", "the tree kept changing")
            sys.exit(1)
        for line in lines:
            out(*line)
    else:
        out("error", "unknown step " + step)
        sys.exit(2)
