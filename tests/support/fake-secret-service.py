#!/usr/bin/python3
"""A Secret Service of our own on the session bus, for tests that need a keyring that misbehaves.

It owns org.freedesktop.secrets and speaks the part of the protocol a libsecret client uses to look
up and store a password: plain sessions, one "login" collection (alias "default"), items with
attributes, secrets, prompts. Its items live in a JSON file, so a later copy of it (a "restarted
keyring") finds what an earlier one stored.

Ways to misbehave, as a real desktop's keyring does:
  --hang              owns the name but never answers a call (a prompt nobody answers, a stuck daemon)
  --answer-delay S    answers nothing during its first S seconds, then everything that waited and all
                      later calls at once (a daemon that is slow to come up)
  --locked            the collection starts locked: the client must unlock it through a prompt,
  --prompt-delay S    which the "user" answers after S seconds,
  --dismiss-prompt    or dismisses (the keyring then stays locked)
Each call is appended to --calls FILE as one line "<method>", so a test knows what was asked.
Prints "ready" on stdout once it owns the name.
"""

import argparse
import base64
import inspect
import json
import os
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

BUS_NAME = "org.freedesktop.secrets"
SERVICE_PATH = "/org/freedesktop/secrets"
COLLECTION_PATH = SERVICE_PATH + "/collection/login"
DEFAULT_ALIAS_PATH = SERVICE_PATH + "/aliases/default"
SERVICE_IFACE = "org.freedesktop.Secret.Service"
COLLECTION_IFACE = "org.freedesktop.Secret.Collection"
ITEM_IFACE = "org.freedesktop.Secret.Item"
SESSION_IFACE = "org.freedesktop.Secret.Session"
PROMPT_IFACE = "org.freedesktop.Secret.Prompt"
PROPS_IFACE = "org.freedesktop.DBus.Properties"


class NotSupported(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.DBus.Error.NotSupported"


class NoSuchObject(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.Secret.Error.NoSuchObject"


class Keyring:
    """The behaviour shared by every object: the store, the delay, the call log."""

    def __init__(self, args):
        self.args = args
        self.locked = args.locked
        self.items = {}  # path -> {"label", "attributes", "secret" (bytes)}
        self.next_id = 1
        self.ready_at = time.monotonic() + args.answer_delay
        if os.path.exists(args.store):
            with open(args.store) as f:
                for item in json.load(f):
                    self._add(item["label"], item["attributes"], base64.b64decode(item["secret"]))

    def _add(self, label, attributes, secret):
        path = "%s/%d" % (COLLECTION_PATH, self.next_id)
        self.next_id += 1
        self.items[path] = {"label": label, "attributes": dict(attributes), "secret": secret}
        return path

    def save(self):
        items = [{"label": i["label"], "attributes": i["attributes"],
                  "secret": base64.b64encode(i["secret"]).decode()} for i in self.items.values()]
        temp = self.args.store + ".new"
        with open(temp, "w") as f:
            json.dump(items, f)
        os.replace(temp, self.args.store)

    def store(self, label, attributes, secret, replace):
        if replace:
            for path, item in self.items.items():
                if item["attributes"] == attributes:
                    item.update(label=label, secret=secret)
                    self.save()
                    return path
        path = self._add(label, attributes, secret)
        self.save()
        return path

    def log(self, method):
        if self.args.calls:
            with open(self.args.calls, "a") as f:
                f.write(method + "\n")

    def answer(self, method, reply, error, compute):
        """Logs the call, then answers it as the mode says: never, late, or at once."""
        self.log(method)
        if self.args.hang:
            return

        def send():
            try:
                result = compute()
            except dbus.DBusException as e:
                error(e)
                return False
            if isinstance(result, tuple) and not isinstance(result, dbus.Struct):
                reply(*result)
            elif result is None:
                reply()
            else:
                reply(result)
            return False

        wait = self.ready_at - time.monotonic()
        if wait > 0:
            GLib.timeout_add(int(wait * 1000) + 1, send)
        else:
            send()


def method(iface, in_sig, out_sig):
    """A D-Bus method whose reply goes through Keyring.answer: the decorated function computes the
    answer; dbus-python hands the handler the reply callbacks as keywords, and reads the argument
    names from its signature."""

    def wrap(fn):
        def handler(self, *args, reply, error):
            self.keyring.answer(fn.__name__, reply, error, lambda: fn(self, *args))

        params = list(inspect.signature(fn).parameters.values())
        params += [inspect.Parameter(n, inspect.Parameter.POSITIONAL_OR_KEYWORD) for n in ("reply", "error")]
        handler.__signature__ = inspect.Signature(params)
        handler.__name__ = fn.__name__
        return dbus.service.method(iface, in_signature=in_sig, out_signature=out_sig,
                                   async_callbacks=("reply", "error"))(handler)

    return wrap


class Prompt(dbus.service.Object):
    def __init__(self, bus, path, keyring, on_done, dismissed_result):
        super().__init__(bus, path)
        self.keyring = keyring
        self.on_done = on_done
        # What Completed carries when the prompt is dismissed: an empty value of the answer's type.
        self.dismissed_result = dismissed_result
        self.timer = None

    @method(PROMPT_IFACE, "s", "")
    def Prompt(self, window_id):
        def complete():
            self.timer = None
            if self.keyring.args.dismiss_prompt:
                self.Completed(True, self.dismissed_result)
            else:
                self.Completed(False, self.on_done())
            return False

        self.timer = GLib.timeout_add(int(self.keyring.args.prompt_delay * 1000), complete)

    @method(PROMPT_IFACE, "", "")
    def Dismiss(self):
        if self.timer:
            GLib.source_remove(self.timer)
            self.timer = None
            self.Completed(True, self.dismissed_result)

    @dbus.service.signal(PROMPT_IFACE, signature="bv")
    def Completed(self, dismissed, result):
        pass


class Session(dbus.service.Object):
    def __init__(self, bus, path, keyring):
        super().__init__(bus, path)
        self.keyring = keyring

    @method(SESSION_IFACE, "", "")
    def Close(self):
        self.remove_from_connection()


class Properties(dbus.service.Object):
    """org.freedesktop.DBus.Properties over a dict that the subclass computes."""

    def properties(self):
        raise NotImplementedError

    @method(PROPS_IFACE, "ss", "v")
    def Get(self, interface, name):
        props = self.properties()
        if name not in props:
            raise dbus.DBusException("no property " + name, name="org.freedesktop.DBus.Error.InvalidArgs")
        return props[name]

    @method(PROPS_IFACE, "s", "a{sv}")
    def GetAll(self, interface):
        return dbus.Dictionary(self.properties(), signature="sv")

    @method(PROPS_IFACE, "ssv", "")
    def Set(self, interface, name, value):
        pass


class Item(Properties):
    def __init__(self, bus, path, keyring):
        super().__init__(bus, path)
        self.keyring = keyring
        self.path = path

    @method(ITEM_IFACE, "o", "(oayays)")
    def GetSecret(self, session):
        item = self.keyring.items.get(self.path)
        if item is None:
            raise NoSuchObject(self.path)
        if self.keyring.locked:
            raise dbus.DBusException("locked", name="org.freedesktop.Secret.Error.IsLocked")
        return dbus.Struct((session, dbus.ByteArray(b""), dbus.ByteArray(item["secret"]), "text/plain"),
                           signature="oayays")

    def properties(self):
        item = self.keyring.items.get(self.path)
        if item is None:
            raise NoSuchObject(self.path)
        return {"Locked": dbus.Boolean(self.keyring.locked),
                "Attributes": dbus.Dictionary(item["attributes"], signature="ss"),
                "Label": dbus.String(item["label"]),
                "Created": dbus.UInt64(0), "Modified": dbus.UInt64(0)}


class Collection(Properties):
    # Clients reach it by its own path and by the path of the "default" alias.
    SUPPORTS_MULTIPLE_OBJECT_PATHS = True

    def __init__(self, bus, service):
        super().__init__(bus, COLLECTION_PATH)
        self.add_to_connection(bus, DEFAULT_ALIAS_PATH)
        self.keyring = service.keyring
        self.service = service

    def properties(self):
        return {"Items": dbus.Array(sorted(self.keyring.items), signature="o"),
                "Label": dbus.String("Login"), "Locked": dbus.Boolean(self.keyring.locked),
                "Created": dbus.UInt64(0), "Modified": dbus.UInt64(0)}

    @method(COLLECTION_IFACE, "a{sv}(oayays)b", "oo")
    def CreateItem(self, properties, secret, replace):
        label = str(properties.get("org.freedesktop.Secret.Item.Label", ""))
        attributes = {str(k): str(v) for k, v in
                      properties.get("org.freedesktop.Secret.Item.Attributes", {}).items()}
        value = bytes(secret[2])

        def create():
            path = self.keyring.store(label, attributes, value, bool(replace))
            self.service.export_item(path)
            return path

        if self.keyring.locked:
            def unlock_and_create():
                self.keyring.locked = False
                return dbus.ObjectPath(create(), variant_level=1)
            return dbus.ObjectPath("/"), self.service.new_prompt(
                unlock_and_create, dbus.ObjectPath("/", variant_level=1))
        return dbus.ObjectPath(create()), dbus.ObjectPath("/")

    @method(COLLECTION_IFACE, "a{ss}", "ao")
    def SearchItems(self, attributes):
        return dbus.Array(self.service.matching(attributes), signature="o")


class Service(Properties):
    def __init__(self, bus, keyring):
        super().__init__(bus, SERVICE_PATH)
        self.bus = bus
        self.keyring = keyring
        self.counter = 0
        self.exported = {}
        self.collection = Collection(bus, self)
        for path in keyring.items:
            self.export_item(path)

    def export_item(self, path):
        if path not in self.exported:
            self.exported[path] = Item(self.bus, path, self.keyring)

    def new_path(self, kind):
        self.counter += 1
        return "%s/%s/%d" % (SERVICE_PATH, kind, self.counter)

    def new_prompt(self, on_done, dismissed_result):
        path = self.new_path("prompt")
        Prompt(self.bus, path, self.keyring, on_done, dismissed_result)
        return dbus.ObjectPath(path)

    def matching(self, attributes):
        wanted = {str(k): str(v) for k, v in attributes.items()}
        return [p for p, i in sorted(self.keyring.items.items())
                if all(i["attributes"].get(k) == v for k, v in wanted.items())]

    def properties(self):
        return {"Collections": dbus.Array([COLLECTION_PATH], signature="o")}

    @method(SERVICE_IFACE, "sv", "vo")
    def OpenSession(self, algorithm, argument):
        if algorithm != "plain":
            raise NotSupported("only plain sessions")
        path = self.new_path("session")
        Session(self.bus, path, self.keyring)
        return dbus.String("", variant_level=1), dbus.ObjectPath(path)

    @method(SERVICE_IFACE, "a{ss}", "aoao")
    def SearchItems(self, attributes):
        found = dbus.Array(self.matching(attributes), signature="o")
        empty = dbus.Array([], signature="o")
        return (empty, found) if self.keyring.locked else (found, empty)

    @method(SERVICE_IFACE, "ao", "aoo")
    def Unlock(self, objects):
        if not self.keyring.locked:
            return dbus.Array(objects, signature="o"), dbus.ObjectPath("/")

        def unlock():
            self.keyring.locked = False
            return dbus.Array(objects, signature="o", variant_level=1)

        return dbus.Array([], signature="o"), self.new_prompt(
            unlock, dbus.Array([], signature="o", variant_level=1))

    @method(SERVICE_IFACE, "aoo", "a{o(oayays)}")
    def GetSecrets(self, items, session):
        if self.keyring.locked:
            return dbus.Dictionary({}, signature="o(oayays)")
        secrets = {}
        for path in items:
            item = self.keyring.items.get(str(path))
            if item is not None:
                secrets[path] = dbus.Struct((session, dbus.ByteArray(b""), dbus.ByteArray(item["secret"]),
                                             "text/plain"), signature="oayays")
        return dbus.Dictionary(secrets, signature="o(oayays)")

    @method(SERVICE_IFACE, "s", "o")
    def ReadAlias(self, name):
        return dbus.ObjectPath(COLLECTION_PATH if name == "default" else "/")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--store", required=True)
    parser.add_argument("--calls")
    parser.add_argument("--hang", action="store_true")
    parser.add_argument("--answer-delay", type=float, default=0)
    parser.add_argument("--locked", action="store_true")
    parser.add_argument("--prompt-delay", type=float, default=0)
    parser.add_argument("--dismiss-prompt", action="store_true")
    args = parser.parse_args()

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    service = Service(bus, Keyring(args))
    name = dbus.service.BusName(BUS_NAME, bus, do_not_queue=True)
    print("ready", flush=True)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    loop.run()
    del name, service


if __name__ == "__main__":
    sys.exit(main())
