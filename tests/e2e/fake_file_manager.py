"""A stand-in for the desktop's file manager on a private session bus: answers
org.freedesktop.FileManager1.ShowItems and writes each call's URIs, one per line, to the file named
by its argument. Debian's python3 with dbus and GLib."""

import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.FileManager1"


class FileManager(dbus.service.Object):
    def __init__(self, bus, out):
        super().__init__(bus, "/org/freedesktop/FileManager1")
        self.out = out

    @dbus.service.method(NAME, in_signature="ass", out_signature="")
    def ShowItems(self, uris, startup_id):
        with open(self.out, "a", encoding="utf-8") as f:
            for uri in uris:
                f.write(str(uri) + "\n")


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    keep = dbus.service.BusName(NAME, bus)
    manager = FileManager(bus, sys.argv[1])
    print("ready", flush=True)
    GLib.MainLoop().run()
    del keep, manager


main()
