import QtQuick
import Kestrine.Common

// A page whose screen is not built yet: the app bar with its title and the back button.
AppPage {
    // The title's path in the text tree ("settings.title").
    property string titlePath

    title: titlePath.split(".").reduce((node, key) => node ? node[key] : "", texts.tr) || ""
}
