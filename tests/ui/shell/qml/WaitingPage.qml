import QtQuick
import Kestrine.Common

// Stands for a pairing approval that waits for the user's answer.
AppPage {
    title: "Waiting"
    keepOnPopToHome: true
}
