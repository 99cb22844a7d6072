// base/avl.h: the rotations of the balanced trees (name trees, accepting
// states), over any node with `left`, `right` and `bal` (right height minus
// left height).
#pragma once

/// Rebalances `*tree`, whose right subtree has grown two above its left one:
/// a single rotation when the right child leans right, else a double one.
template <class Node>
void avl_rotate_left(Node** tree) {
  Node* node = *tree;
  Node* r = node->right;
  if (r->bal > 0) {
    node->right = r->left;
    r->left = node;
    node->bal = 0;
    r->bal = 0;
    *tree = r;
    return;
  }
  Node* rl = r->left;
  node->right = rl->left;
  r->left = rl->right;
  rl->left = node;
  rl->right = r;
  node->bal = rl->bal == 1 ? -1 : 0;
  r->bal = rl->bal == -1 ? 1 : 0;
  rl->bal = 0;
  *tree = rl;
}

/// The mirror of avl_rotate_left.
template <class Node>
void avl_rotate_right(Node** tree) {
  Node* node = *tree;
  Node* l = node->left;
  if (l->bal < 0) {
    node->left = l->right;
    l->right = node;
    node->bal = 0;
    l->bal = 0;
    *tree = l;
    return;
  }
  Node* lr = l->right;
  node->left = lr->right;
  l->right = lr->left;
  lr->right = node;
  lr->left = l;
  node->bal = lr->bal == -1 ? 1 : 0;
  l->bal = lr->bal == 1 ? -1 : 0;
  lr->bal = 0;
  *tree = lr;
}
