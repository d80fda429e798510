/*
 * Builds a tiny HTML page in memory that code written for the MSHTML interfaces can walk and
 * change, and lets a test read back what was written. The constructor makes a document node with a
 * comment and an HTML element as its children, and a separate list of link elements. A caller
 * enters through Document, takes the document element, climbs to the document node by
 * get_parentNode and goes on by first child and next sibling; links come through
 * getElementsByTagName. The page owns these objects, which point back at it, so it must outlive
 * their users.
 */
#include "tests/support/FakeHtmlPage.h"

#include "tests/support/OwnedComObject.h"

namespace TestSupport {

namespace {

// A string for an out parameter: null when it cannot be made.
HRESULT CopyString(const std::wstring& text, BSTR* out) {
    // A null out pointer is refused before anything is allocated, so there is no string left
    // without an owner.
    if (!out)
        return E_POINTER;
    *out = SysAllocString(text.c_str());
    // The caller owns the BSTR and frees it with SysFreeString, or VariantClear when it sits in a
    // VARIANT. Empty text still gives a non-null, zero-length string and S_OK; null here means
    // that the allocation failed. Text is copied up to its first null character.
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Passes out an interface pointer with a reference for the caller. Callers name the interface
// explicitly, because a node or collection pointer must be converted to that base before its
// address is stored; deduction from the two arguments would give two different types.
template <class I> HRESULT HandOut(I* object, I** out) {
    if (!out)
        return E_POINTER;
    *out = object;
    // A null object is a valid answer, not an error: the caller gets S_OK and a null pointer,
    // which is how a walk learns that there is no parent, child, sibling or body.
    if (object)
        object->AddRef();
    return S_OK;
}

} // namespace

// A node of the page: the document node, a top-level node or an element. Answers as
// IHTMLDOMNode and IHTMLElement; what a walk does not use returns E_NOTIMPL.
class FakeHtmlPage::Node : public OwnedDispatchObject<IHTMLElement, IHTMLDOMNode> {
public:
    // The type and name are fixed for the node's life; the tree links and the value are filled in
    // afterwards by the page's constructor. The base gets the address of the page's reference
    // counter, so the nodes, the collection and the document all work on the same one.
    Node(FakeHtmlPage* page, LONG type, std::wstring name)
        : OwnedDispatchObject(&page->m_references), m_page(page), m_type(type), m_name(std::move(name)) {}

    // The three links are plain pointers without references. The page owns the nodes, so parent
    // and child can point at each other without keeping each other alive. Null means that there is
    // no such node.
    Node* parent = nullptr;
    Node* firstChild = nullptr;
    Node* nextSibling = nullptr;
    // Read by get_nodeValue and replaced by put_nodeValue; TopLevelValues copies it out for the
    // test.
    std::wstring value;
    // One entry for each setAttribute call, in call order. Setting the same name twice leaves two
    // entries, so a test can see repeated writes and not just the last value.
    std::vector<Attribute> attributes;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // Both bases derive from IDispatch, so the object holds two IUnknown and two IDispatch
        // parts. Answering both through IHTMLElement keeps the identity pointer the same whichever
        // interface the caller asks from.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IHTMLElement))
            *out = static_cast<IHTMLElement*>(this);
        else if (IsEqualIID(iid, IID_IHTMLDOMNode))
            *out = static_cast<IHTMLDOMNode*>(this);
        else
            return E_NOINTERFACE;
        // The pointer handed out carries a reference that the caller must release.
        AddRef();
        return S_OK;
    }

    // IHTMLElement: a string attribute is kept as given.
    HRESULT STDMETHODCALLTYPE setAttribute(BSTR name, VARIANT value, LONG flags) override {
        Attribute attribute;
        // A null BSTR is a legal empty string in COM, and building a wstring from a null pointer
        // is not allowed, so null is turned into empty text first.
        attribute.name = name ? name : L"";
        // The condition covers both tests: the variant must hold a string and that string must be
        // non-null. A null BSTR and a number both end up as empty text here; only the answer below
        // tells them apart.
        attribute.value = value.vt == VT_BSTR && value.bstrVal ? value.bstrVal : L"";
        attribute.flags = flags;
        // Recorded before the type is judged, so a call that is answered with E_INVALIDARG still
        // leaves an entry. Passing the number 5 as the value stores the name, the flags and an
        // empty value, then fails.
        attributes.push_back(attribute);
        return value.vt == VT_BSTR ? S_OK : E_INVALIDARG;
    }
    // IHTMLElement
    HRESULT STDMETHODCALLTYPE getAttribute(BSTR, LONG, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE removeAttribute(BSTR, LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_className(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_className(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_id(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_id(BSTR*) override { return E_NOTIMPL; }
    // A node's name is available through get_nodeName of IHTMLDOMNode, not here.
    HRESULT STDMETHODCALLTYPE get_tagName(BSTR*) override { return E_NOTIMPL; }
    // The way up is get_parentNode, which can also reach the document node; that node is no parent
    // element.
    HRESULT STDMETHODCALLTYPE get_parentElement(IHTMLElement**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_style(IHTMLStyle**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onhelp(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onhelp(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onclick(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onclick(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ondblclick(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ondblclick(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onkeydown(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onkeydown(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onkeyup(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onkeyup(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onkeypress(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onkeypress(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onmouseout(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onmouseout(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onmouseover(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onmouseover(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onmousemove(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onmousemove(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onmousedown(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onmousedown(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onmouseup(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onmouseup(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_document(IDispatch**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_title(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_title(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_language(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_language(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onselectstart(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onselectstart(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE scrollIntoView(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE contains(IHTMLElement*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_sourceIndex(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_recordNumber(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_lang(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_lang(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_offsetLeft(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_offsetTop(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_offsetWidth(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_offsetHeight(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_offsetParent(IHTMLElement**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_innerHTML(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_innerHTML(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_innerText(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_innerText(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_outerHTML(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_outerHTML(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_outerText(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_outerText(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE insertAdjacentHTML(BSTR, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE insertAdjacentText(BSTR, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_parentTextEdit(IHTMLElement**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_isTextEdit(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE click() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_filters(IHTMLFiltersCollection**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ondragstart(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ondragstart(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE toString(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onbeforeupdate(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onbeforeupdate(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onafterupdate(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onafterupdate(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onerrorupdate(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onerrorupdate(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onrowexit(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onrowexit(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onrowenter(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onrowenter(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ondatasetchanged(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ondatasetchanged(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ondataavailable(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ondataavailable(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ondatasetcomplete(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ondatasetcomplete(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onfilterchange(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onfilterchange(VARIANT*) override { return E_NOTIMPL; }
    // Children are reached one at a time through get_firstChild and get_nextSibling, not as a
    // collection.
    HRESULT STDMETHODCALLTYPE get_children(IDispatch**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_all(IDispatch**) override { return E_NOTIMPL; }
    // IHTMLDOMNode
    HRESULT STDMETHODCALLTYPE get_nodeType(LONG* type) override {
        // The page is asked first whether this call is to fail. A failing call therefore returns
        // E_FAIL even for a null out pointer, and leaves the caller's variable as it was. The
        // other node methods that work ask in the same order.
        if (m_page->Fails(Call::NodeType))
            return E_FAIL;
        if (!type)
            return E_POINTER;
        *type = m_type;
        return S_OK;
    }
    // Null with S_OK for the document node, which is the root, and for the links, which the
    // constructor never attaches to a parent. Both top-level nodes answer with the document node.
    HRESULT STDMETHODCALLTYPE get_parentNode(IHTMLDOMNode** node) override {
        return m_page->Fails(Call::ParentNode) ? E_FAIL : HandOut<IHTMLDOMNode>(parent, node);
    }
    // Only the document node is given a child, the comment. The HTML element answers null, so a
    // walk of the tree does not go below the top level.
    HRESULT STDMETHODCALLTYPE get_firstChild(IHTMLDOMNode** node) override {
        return m_page->Fails(Call::FirstChild) ? E_FAIL : HandOut<IHTMLDOMNode>(firstChild, node);
    }
    // From the comment this leads to the HTML element, and from there to null, which ends the
    // walk. A caller looping on the result must test the pointer, since the end is reported with
    // S_OK.
    HRESULT STDMETHODCALLTYPE get_nextSibling(IHTMLDOMNode** node) override {
        return m_page->Fails(Call::NextSibling) ? E_FAIL : HandOut<IHTMLDOMNode>(nextSibling, node);
    }
    // Gives the name from construction: #document, #comment, HTML or A. Element names are in upper
    // case, as MSHTML reports them for HTML, so callers should compare without regard to case.
    HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) override {
        return m_page->Fails(Call::NodeName) ? E_FAIL : CopyString(m_name, name);
    }
    HRESULT STDMETHODCALLTYPE get_nodeValue(VARIANT* out) override {
        if (m_page->Fails(Call::NodeValue))
            return E_FAIL;
        if (!out)
            return E_POINTER;
        // The out variant is treated as uninitialized, so any earlier content is not freed; the
        // caller must clear it beforehand if it holds something.
        VariantInit(out);
        // The type is set before the copy. If the copy fails, the variant holds a null BSTR, which
        // is still a valid value to pass to VariantClear.
        out->vt = VT_BSTR;
        // The answer is a string for each kind of node. One without a value, such as the HTML
        // element of a fresh page, gives an empty string and not VT_NULL.
        return CopyString(value, &out->bstrVal);
    }
    HRESULT STDMETHODCALLTYPE put_nodeValue(VARIANT text) override {
        // Asked before the value changes, so a write that is made to fail leaves the old text in
        // place and a test can check that nothing was altered.
        if (m_page->Fails(Call::PutNodeValue))
            return E_FAIL;
        // Other variant types are refused without conversion, and the value stays as it was.
        // Unlike setAttribute, a refused write leaves no trace.
        if (text.vt != VT_BSTR)
            return E_INVALIDARG;
        // A null BSTR empties the value. The text is copied, so the caller keeps ownership of its
        // string.
        value = text.bstrVal ? text.bstrVal : L"";
        return S_OK;
    }
    // IHTMLDOMNode
    HRESULT STDMETHODCALLTYPE hasChildNodes(VARIANT_BOOL*) override { return E_NOTIMPL; }
    // Walks use get_firstChild and get_nextSibling in place of this collection.
    HRESULT STDMETHODCALLTYPE get_childNodes(IDispatch**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_attributes(IDispatch**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE insertBefore(IHTMLDOMNode*, VARIANT, IHTMLDOMNode**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE removeChild(IHTMLDOMNode*, IHTMLDOMNode**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE replaceChild(IHTMLDOMNode*, IHTMLDOMNode*, IHTMLDOMNode**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE cloneNode(VARIANT_BOOL, IHTMLDOMNode**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE removeNode(VARIANT_BOOL, IHTMLDOMNode**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE swapNode(IHTMLDOMNode*, IHTMLDOMNode**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE replaceNode(IHTMLDOMNode*, IHTMLDOMNode**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE appendChild(IHTMLDOMNode*, IHTMLDOMNode**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_lastChild(IHTMLDOMNode**) override { return E_NOTIMPL; }
    // Siblings are linked forwards only, so there is no way back except through the parent.
    HRESULT STDMETHODCALLTYPE get_previousSibling(IHTMLDOMNode**) override { return E_NOTIMPL; }

private:
    // Plain back pointer, used to ask whether a call is to fail. It holds no reference, and it is
    // valid because the page owns the node.
    FakeHtmlPage* m_page;
    const LONG m_type;
    const std::wstring m_name;
};

// The page's links, as getElementsByTagName("a") gives them.
class FakeHtmlPage::Links : public OwnedDispatchObject<IHTMLElementCollection> {
public:
    // Keeps no list of its own: length and item read the page's m_links at each call. That also
    // means the collection can be made before the links are, as the page's constructor does.
    explicit Links(FakeHtmlPage* page) : OwnedDispatchObject(&page->m_references), m_page(page) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // The collection has a single chain of bases, so one pointer serves all three interfaces.
        // Asking for anything else leaves the out pointer null.
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch) &&
            !IsEqualIID(iid, IID_IHTMLElementCollection))
            return E_NOINTERFACE;
        *out = static_cast<IHTMLElementCollection*>(this);
        AddRef();
        return S_OK;
    }

    // Together with item this is the way to go through the links: indexes run from 0 to length
    // minus 1. A page made with no links gives 0 and S_OK.
    HRESULT STDMETHODCALLTYPE get_length(LONG* length) override {
        if (!length)
            return E_POINTER;
        *length = static_cast<LONG>(m_page->m_links.size());
        return S_OK;
    }
    // A number as the name is the index; past the end there is no element.
    HRESULT STDMETHODCALLTYPE item(VARIANT name, VARIANT, IDispatch** element) override {
        if (!element)
            return E_POINTER;
        *element = nullptr;
        // Only a VT_I4 index is understood. A string name, or an integer of another variant type
        // such as VT_I2, gets E_INVALIDARG with the out pointer already null.
        if (name.vt != VT_I4)
            return E_INVALIDARG;
        // Out of range is not an error. With three links, indexes 0 to 2 give elements, while 3
        // and -1 give S_OK and a null pointer, so callers must test the pointer as well as the
        // result.
        if (name.lVal < 0 || static_cast<size_t>(name.lVal) >= m_page->m_links.size())
            return S_OK;
        // A node has two IDispatch parts, so the conversion would be ambiguous without the cast.
        // Going through IHTMLElement gives the same pointer as the node's QueryInterface for
        // IDispatch.
        return HandOut<IDispatch>(static_cast<IHTMLElement*>(m_page->m_links[name.lVal].get()), element);
    }
    // IHTMLElementCollection
    HRESULT STDMETHODCALLTYPE toString(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_length(LONG) override { return E_NOTIMPL; }
    // Without an enumerator, callers have to loop by get_length and item.
    HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE tags(VARIANT, IDispatch**) override { return E_NOTIMPL; }

private:
    // Plain back pointer to the owner, through which the links are read.
    FakeHtmlPage* m_page;
};

// The document: IHTMLDocument2 (no body) and IHTMLDocument3.
class FakeHtmlPage::HtmlDocument : public OwnedDispatchObject<IHTMLDocument2, IHTMLDocument3> {
public:
    // Like the collection, the document only remembers the page and looks things up when asked, so
    // it does not depend on the nodes existing when it is made.
    explicit HtmlDocument(FakeHtmlPage* page) : OwnedDispatchObject(&page->m_references), m_page(page) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // IHTMLDocument2 derives from IHTMLDocument, so these four share one pointer, and IUnknown
        // keeps one identity. IHTMLDOMNode is refused: the document object and the document node
        // are separate objects here, and the node is reached through the document element's
        // parent.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IHTMLDocument) ||
            IsEqualIID(iid, IID_IHTMLDocument2))
            *out = static_cast<IHTMLDocument2*>(this);
        else if (IsEqualIID(iid, IID_IHTMLDocument3))
            *out = static_cast<IHTMLDocument3*>(this);
        else
            return E_NOINTERFACE;
        // Counts the reference for the pointer just stored, whichever of the two bases it came
        // from.
        AddRef();
        return S_OK;
    }

    // IHTMLDocument2
    HRESULT STDMETHODCALLTYPE get_body(IHTMLElement** body) override { return HandOut<IHTMLElement>(nullptr, body); }
    // IHTMLDocument
    HRESULT STDMETHODCALLTYPE get_Script(IDispatch**) override { return E_NOTIMPL; }
    // IHTMLDocument2
    HRESULT STDMETHODCALLTYPE get_all(IHTMLElementCollection**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_activeElement(IHTMLElement**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_images(IHTMLElementCollection**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_applets(IHTMLElementCollection**) override { return E_NOTIMPL; }
    // The links are offered through getElementsByTagName of IHTMLDocument3 instead.
    HRESULT STDMETHODCALLTYPE get_links(IHTMLElementCollection**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_forms(IHTMLElementCollection**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_anchors(IHTMLElementCollection**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_title(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_title(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_scripts(IHTMLElementCollection**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_designMode(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_designMode(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_selection(IHTMLSelectionObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_readyState(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_frames(IHTMLFramesCollection2**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_embeds(IHTMLElementCollection**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_plugins(IHTMLElementCollection**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_alinkColor(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_alinkColor(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_bgColor(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_bgColor(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_fgColor(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_fgColor(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_linkColor(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_linkColor(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_vlinkColor(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_vlinkColor(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_referrer(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_location(IHTMLLocation**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_lastModified(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_URL(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_URL(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_domain(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_domain(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_cookie(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_cookie(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_expando(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_expando(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_charset(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_charset(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_defaultCharset(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_defaultCharset(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_mimeType(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_fileSize(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_fileCreatedDate(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_fileModifiedDate(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_fileUpdatedDate(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_security(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_protocol(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_nameProp(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE write(SAFEARRAY*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE writeln(SAFEARRAY*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE open(BSTR, VARIANT, VARIANT, VARIANT, IDispatch**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE close() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE clear() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE queryCommandSupported(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE queryCommandEnabled(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE queryCommandState(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE queryCommandIndeterm(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE queryCommandText(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE queryCommandValue(BSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE execCommand(BSTR, VARIANT_BOOL, VARIANT, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE execCommandShowHelp(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE createElement(BSTR, IHTMLElement**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onhelp(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onhelp(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onclick(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onclick(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ondblclick(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ondblclick(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onkeyup(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onkeyup(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onkeydown(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onkeydown(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onkeypress(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onkeypress(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onmouseup(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onmouseup(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onmousedown(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onmousedown(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onmousemove(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onmousemove(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onmouseout(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onmouseout(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onmouseover(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onmouseover(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onreadystatechange(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onreadystatechange(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onafterupdate(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onafterupdate(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onrowexit(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onrowexit(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onrowenter(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onrowenter(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ondragstart(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ondragstart(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onselectstart(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onselectstart(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE elementFromPoint(LONG, LONG, IHTMLElement**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_parentWindow(IHTMLWindow2**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_styleSheets(IHTMLStyleSheetsCollection**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onbeforeupdate(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onbeforeupdate(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onerrorupdate(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onerrorupdate(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE toString(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE createStyleSheet(BSTR, LONG, IHTMLStyleSheet**) override { return E_NOTIMPL; }
    // IHTMLDocument3
    HRESULT STDMETHODCALLTYPE get_documentElement(IHTMLElement** element) override {
        // As in the node methods, a call that is made to fail returns before the out pointer is
        // looked at.
        if (m_page->Fails(Call::DocumentElement))
            return E_FAIL;
        // The constructor puts the HTML element last among the top-level nodes, and this line
        // relies on it. Adding another node after it would make that one the document element. The
        // list is never empty once the page is built, so back is valid.
        return HandOut<IHTMLElement>(m_page->m_topLevel.back().get(), element);
    }
    HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR tag, IHTMLElementCollection** elements) override {
        // The comparison ignores case, so both "a" and "A" find the links. A null tag or any other
        // name gets E_NOTIMPL, not an empty collection, so a caller that starts to look for other
        // elements fails visibly. The out pointer is not written in that case.
        if (!tag || lstrcmpiW(tag, L"a") != 0)
            return E_NOTIMPL;
        // Each call gives the same collection object with one more reference, not a fresh
        // snapshot.
        return HandOut<IHTMLElementCollection>(m_page->m_linkCollection.get(), elements);
    }
    // IHTMLDocument3
    HRESULT STDMETHODCALLTYPE releaseCapture() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE recalc(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE createTextNode(BSTR, IHTMLDOMNode**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_uniqueID(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE attachEvent(BSTR, IDispatch*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE detachEvent(BSTR, IDispatch*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onrowsdelete(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onrowsdelete(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onrowsinserted(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onrowsinserted(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_oncellchange(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_oncellchange(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ondatasetchanged(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ondatasetchanged(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ondataavailable(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ondataavailable(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ondatasetcomplete(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ondatasetcomplete(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onpropertychange(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onpropertychange(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_dir(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_dir(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_oncontextmenu(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_oncontextmenu(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onstop(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onstop(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE createDocumentFragment(IHTMLDocument2**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_parentDocument(IHTMLDocument2**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_enableDownload(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_enableDownload(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_baseUrl(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_baseUrl(BSTR*) override { return E_NOTIMPL; }
    // The document's children are walked from the document node, by get_firstChild and
    // get_nextSibling.
    HRESULT STDMETHODCALLTYPE get_childNodes(IDispatch**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_inheritStyleSheets(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_inheritStyleSheets(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_onbeforeeditfocus(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_onbeforeeditfocus(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE getElementsByName(BSTR, IHTMLElementCollection**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE getElementById(BSTR, IHTMLElement**) override { return E_NOTIMPL; }

private:
    // Plain back pointer to the owner, which holds the top-level nodes and the link collection.
    FakeHtmlPage* m_page;
};

// The numbers are the DOM node types: 9 for a document, 8 for a comment and 1 for an element. The
// node, collection and document made here get the address of a page still under construction;
// their own constructors store it and do not yet read through it.
FakeHtmlPage::FakeHtmlPage(int links)
    : m_documentNode(new Node(this, 9, L"#document")), m_linkCollection(new Links(this)),
      m_document(new HtmlDocument(this)) {
    // The order of these two lines matters: the first node becomes the document node's first
    // child, and the last one is what get_documentElement returns.
    m_topLevel.emplace_back(new Node(this, 8, L"#comment"));
    m_topLevel.emplace_back(new Node(this, 1, L"HTML"));
    // The doctype is held as the text of a comment node, so a walk meets it as type 8 with this
    // value and can rewrite it through put_nodeValue.
    m_topLevel[0]->value = L"DOCTYPE html";
    m_documentNode->firstChild = m_topLevel[0].get();
    // Links the nodes in list order. For i = 0 the comment gets its parent and the HTML element as
    // next sibling; for i = 1 the HTML element gets only its parent.
    for (size_t i = 0; i < m_topLevel.size(); ++i) {
        m_topLevel[i]->parent = m_documentNode.get();
        // The last node has no successor, so its nextSibling keeps its initial null and ends the
        // walk.
        if (i + 1 < m_topLevel.size())
            m_topLevel[i]->nextSibling = m_topLevel[i + 1].get();
    }
    // The links are held beside the tree: they get no parent or siblings, and a walk from the
    // document node does not meet them. Zero or a negative number makes an empty collection.
    for (int i = 0; i < links; ++i)
        m_links.emplace_back(new Node(this, 1, L"A"));
}

// Defined here because Node, Links and HtmlDocument are complete types at this point, which the
// smart pointers need in order to delete them.
FakeHtmlPage::~FakeHtmlPage() = default;

// The pointer is borrowed: no reference is added, in contrast to what HandOut does, so a caller
// that does not add one must not release it. The cast picks the same IDispatch part that the
// document's QueryInterface gives.
IDispatch* FakeHtmlPage::Document() {
    return static_cast<IHTMLDocument2*>(m_document.get());
}

// Copies the values in tree order, so later changes to the page do not show in the result. A fresh
// page gives two entries, "DOCTYPE html" and an empty string; after a walk has written to the
// comment, the first one holds the new text.
std::vector<std::wstring> FakeHtmlPage::TopLevelValues() const {
    std::vector<std::wstring> values;
    for (const auto& node : m_topLevel)
        values.push_back(node->value);
    return values;
}

// Gives one inner list for each link, in the order item numbers them, holding what setAttribute
// recorded. A link that was not touched has an empty list, so the outer size equals the number of
// links. With two links and one call on the second, the sizes are 0 and 1.
std::vector<std::vector<FakeHtmlPage::Attribute>> FakeHtmlPage::LinkAttributes() const {
    std::vector<std::vector<Attribute>> attributes;
    for (const auto& link : m_links)
        attributes.push_back(link->attributes);
    return attributes;
}

} // namespace TestSupport
