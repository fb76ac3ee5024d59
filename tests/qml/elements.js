// Finding the shared elements' items in a test window, also inside sheets that open over it.
.pragma library

function find(item, name) {
    if (!item)
        return null
    if (item.objectName === name)
        return item
    const kids = item.children || []
    for (let i = 0; i < kids.length; ++i) {
        const found = find(kids[i], name)
        if (found)
            return found
    }
    return null
}

// Only items that are visible on screen.
function findShown(item, name) {
    if (!item || item.visible === false)
        return null
    if (item.objectName === name)
        return item
    const kids = item.children || []
    for (let i = 0; i < kids.length; ++i) {
        const found = findShown(kids[i], name)
        if (found)
            return found
    }
    return null
}

function texts(item, name) {
    let out = []
    if (!item || item.visible === false)
        return out
    if (item.objectName === name)
        out.push(String(item.text))
    const kids = item.children || []
    for (let i = 0; i < kids.length; ++i)
        out = out.concat(texts(kids[i], name))
    return out
}

// Whether an item under `item` still waits to be laid out; `test` is the TestCase that asks.
function polishing(test, item) {
    if (!item)
        return false
    if (test.isPolishScheduled(item))
        return true
    const kids = item.children || []
    for (let i = 0; i < kids.length; ++i)
        if (polishing(test, kids[i]))
            return true
    return false
}

// Whether a shown tile under `item` is still fading to its colour: the choosers' tiles animate `color` to their
// `fill` when chosen, and a picture taken then shows a colour between the old and the new.
function fading(item) {
    if (!item || item.visible === false)
        return false
    if (item.fill !== undefined && item.color !== undefined && !Qt.colorEqual(item.fill, item.color))
        return true
    const kids = item.children || []
    for (let i = 0; i < kids.length; ++i)
        if (fading(kids[i]))
            return true
    return false
}
